#!/bin/sh
# SPDX-License-Identifier: MIT
# Times the test command, scripts/test, from a fresh clone of a commit
# (HEAD unless one is named), once on every core and once on two
# (taskset -c 0,1), and prints both wall times, the CPU seconds (user and
# system) of each run and of each preset's build and tests; a second
# word, all or two, runs only that one, and CORES=LIST sets the two-core
# run's cores. The packages it needs must be installed already, so that
# only the build and the tests are timed.
# A benchmark, not a test: each run takes minutes.
set -eu
rev=${1:-HEAD}
which=${2:-both}
cores=${CORES:-0,1}
src=$(cd "$(dirname "$0")/.." && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
# The CPU seconds of every process this shell had waited for when it ran
# times into the file $1 (times must run in this shell, not in a command
# substitution, whose children are others).
waited_cpu() {
  sed -n 2p "$1" | awk '{ split($1, a, /[ms]/); split($2, b, /[ms]/)
    printf "%.0f\n", a[1] * 60 + a[2] + b[1] * 60 + b[2] }'
}
run() {
  name=$1
  shift
  git clone -q "$src" "$top/$name"
  git -C "$top/$name" checkout -q "$rev"
  times >"$top/times"
  before=$(waited_cpu "$top/times")
  start=$(date +%s)
  status=0
  (cd "$top/$name" && "$@" scripts/test >"$top/$name.log" 2>&1) || status=$?
  end=$(date +%s)
  times >"$top/times"
  cpu=$(($(waited_cpu "$top/times") - before))
  printf '%s: %s s (%s), CPU %s s, %s\n' "$name" "$((end - start))" "exit $status" "$cpu" \
    "$(tail -n 1 "$top/$name.log")"
  for file in "$top/$name"/build/*/cpu.txt; do
    [ -f "$file" ] || continue
    preset=${file%/cpu.txt}
    printf '  %s: CPU s %s\n' "${preset##*/}" "$(paste -sd' ' "$file")"
  done
}
echo "scripts/test of $(git -C "$src" rev-parse --short "$rev"), $(nproc) cores:"
[ "$which" = two ] || run all-cores env
[ "$which" = all ] || run two-cores taskset -c "$cores"
