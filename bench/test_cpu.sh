#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the tests of a built folder that match a CTest regular expression
# (all of label check unless one is given), each alone with the fixtures
# it needs, and prints each one's wall and CPU seconds (user and system,
# of every process it started and waited for), longest first.
# bench/test_cpu.sh build/ci ['^check\.']. A benchmark, not a test.
set -euo pipefail
build=$1
pattern=${2:-}
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
# The CPU seconds in the second line of what times wrote to the file $1;
# times must run in this shell, not in a command substitution.
waited_cpu() {
  sed -n 2p "$1" | awk '{ split($1, a, /[ms]/); split($2, b, /[ms]/)
    printf "%.1f\n", a[1] * 60 + a[2] + b[1] * 60 + b[2] }'
}
if [ -n "$pattern" ]; then select=(-R "$pattern"); else select=(-L '^check$'); fi
mapfile -t names < <(ctest --test-dir "$build" -N "${select[@]}" |
  sed -n 's/^ *Test *#[0-9]*: //p' | grep -v '^tmpdir\.')
for name in "${names[@]}"; do
  times >"$top/times"
  before=$(waited_cpu "$top/times")
  start=$EPOCHREALTIME
  status=0
  ctest --test-dir "$build" -R "^${name//./\\.}\$" >"$top/log" 2>&1 || status=$?
  end=$EPOCHREALTIME
  times >"$top/times"
  awk -v n="$name" -v w0="$start" -v w1="$end" -v c="$(waited_cpu "$top/times")" \
    -v b="$before" -v s="$status" \
    'BEGIN { printf "%8.1f %8.1f  %s%s\n", c - b, w1 - w0, n, s ? " (failed)" : "" }'
done | sort -rn | { echo "  CPU s   wall s  test"; cat; }
