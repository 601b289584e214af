#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes one target for a bounded time from a copy of its seeds, so the
# committed corpus stays as it is; prints how many inputs ran. FUZZ_SECONDS
# in the environment overrides the configured time. Whatever a finding
# leaves is kept in the findings folder, with the command that replays it.
set -eu
target=$1 seeds=$2 seconds=${FUZZ_SECONDS:-$3} findings=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$seeds"/* "$work"/
mkdir -p "$findings"
if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$work" 2>"$work/log"; then
  cat "$work/log"
  for found in "$findings"/*; do
    [ -e "$found" ] && printf 'kept: %s\nreplay: %s %s\n' "$found" "$target" "$found"
  done
  exit 1
fi
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/log"
