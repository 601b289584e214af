#!/bin/sh
# SPDX-License-Identifier: MIT
# Fuzzes one target for a bounded time from a copy of its seeds, so the
# committed corpus stays as it is; prints how many inputs ran. FUZZ_SECONDS
# in the environment overrides the configured time, up to the most that
# the test's CTest time-out leaves room for. Whatever a finding leaves is
# kept in the findings folder, with the command that replays it.
set -eu
target=$1 seeds=$2 seconds=${FUZZ_SECONDS:-$3} findings=$4 most=$5
# True when the whole number $1 is larger than $2. Compared as text, so that
# no number is too long for the shell's arithmetic: the one with more digits
# is larger, and of two as long, the later in sorted order.
more_than() {
  if [ ${#1} -ne ${#2} ]; then
    [ ${#1} -gt ${#2} ]
  else
    [ "$(printf '%s\n' "$2" "$1" | LC_ALL=C sort | tail -n 1)" != "$2" ]
  fi
}
case $seconds in
  '' | *[!0-9]* | 0*)
    echo "FUZZ_SECONDS must be a whole number of seconds, 1 or more: '$seconds'" >&2
    exit 1 ;;
esac
if more_than "$seconds" "$most"; then
  echo "FUZZ_SECONDS=$seconds is more than this build's CTest time-out leaves room for" \
    "($most s); configure with -DFUZZ_SECONDS=$seconds to fuzz that long" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP
# libFuzzer reads and writes the corpus folder: the log stands beside it.
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus/"
mkdir -p "$findings"
if ! "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$findings/" \
  "$work/corpus" 2>"$work/log"; then
  cat "$work/log"
  for found in "$findings"/*; do
    [ -e "$found" ] && printf 'kept: %s\nreplay: %s %s\n' "$found" "$target" "$found"
  done
  exit 1
fi
grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$work/log"
