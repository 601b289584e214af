#!/bin/sh
# SPDX-License-Identifier: MIT
# Times the test command, scripts/test, from a fresh clone of a commit
# (HEAD unless one is named), once on every core and once on two
# (taskset -c 0,1), and prints both wall times; a second word, all or two,
# runs only that one. The packages it needs must
# be installed already, so that only the build and the tests are timed.
# A benchmark, not a test: each run takes minutes.
set -eu
rev=${1:-HEAD}
which=${2:-both}
src=$(cd "$(dirname "$0")/.." && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
run() {
  name=$1
  shift
  git clone -q "$src" "$top/$name"
  git -C "$top/$name" checkout -q "$rev"
  start=$(date +%s)
  status=0
  (cd "$top/$name" && "$@" scripts/test >"$top/$name.log" 2>&1) || status=$?
  end=$(date +%s)
  printf '%s: %s s (%s), %s\n' "$name" "$((end - start))" "exit $status" "$(tail -n 1 "$top/$name.log")"
}
echo "scripts/test of $(git -C "$src" rev-parse --short "$rev"), $(nproc) cores:"
[ "$which" = two ] || run all-cores env
[ "$which" = all ] || run two-cores taskset -c 0,1
