#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes one target for a bounded time from a copy of its seeds, so the
# committed corpus stays as it is; prints how many inputs ran.
set -eu
target=$1 seeds=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$seeds"/* "$work"/
"$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/" \
  "$work" 2>"$work/log" || { cat "$work/log"; exit 1; }
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/log"
