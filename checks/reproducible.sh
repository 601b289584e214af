#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when two builds of the tree as it stands, copied to two folders,
# give the same programs, byte for byte, and when the release tarball
# (package_source) comes out the same twice. The Debian package's own
# reproducibility is check.package's.
set -eu
src=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
for tree in one second-tree; do
  sh "$here/copy_tree.sh" "$src" "$top/$tree"
  cmake -S "$top/$tree" -B "$top/$tree/out" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$top/$tree/out" -j "$(nproc)" >/dev/null
done
for prog in intgrow/intgrow wordgrow/wordgrow userbeacon/userbeacon; do
  cmp "$top/one/out/$prog" "$top/second-tree/out/$prog"
done
out=$top/one/out
tarball=$out/smalltools-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt").tar.xz
cmake --build "$out" --target package_source >/dev/null
mv "$tarball" "$top/first.tar.xz"
# A second later: the time of the run must not show in the tarball.
sleep 1
cmake --build "$out" --target package_source >/dev/null
cmp "$top/first.tar.xz" "$tarball"
