#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when two builds of the last commit in different folders give the
# same programs and the same Debian package, byte for byte. The package's
# file times come from the commit, as cpack is set up to take them.
set -eu
src=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
for tree in one second-tree; do
  git clone -q "$src" "$top/$tree"
  cmake -S "$top/$tree" -B "$top/$tree/out" -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$top/$tree/out" -j "$(nproc)" >/dev/null
  (cd "$top/$tree/out" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$top/$tree/pkg" >/dev/null)
  sleep 1
done
for prog in intgrow/intgrow wordgrow/wordgrow userbeacon/userbeacon; do
  cmp "$top/one/out/$prog" "$top/second-tree/out/$prog"
done
cmp "$top"/one/pkg/*.deb "$top"/second-tree/pkg/*.deb
