#!/bin/sh
# Passes when two builds of the tree in different folders give the same
# programs, byte for byte.
set -eu
src=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
for tree in one second-tree; do
  mkdir -p "$top/$tree"
  (cd "$src" && git ls-files -z | xargs -0 cp --parents -t "$top/$tree")
  cmake -S "$top/$tree" -B "$top/$tree/out" -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$top/$tree/out" -j "$(nproc)" >/dev/null
done
for prog in intgrow/intgrow wordgrow/wordgrow userbeacon/userbeacon; do
  cmp "$top/one/out/$prog" "$top/second-tree/out/$prog"
done
