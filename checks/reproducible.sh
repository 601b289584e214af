#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when two builds of the tree as it stands, copied to two folders,
# give the same programs and the same Debian package, byte for byte, and
# when the release tarball (package_source) comes out the same twice. The
# package's file times come from the changelog, as cpack is set up to take
# them.
set -eu
src=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
for tree in one second-tree; do
  sh "$here/copy_tree.sh" "$src" "$top/$tree"
  cmake -S "$top/$tree" -B "$top/$tree/out" -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$top/$tree/out" -j "$(nproc)" >/dev/null
  (cd "$top/$tree/out" && env -u SOURCE_DATE_EPOCH TMPDIR="$top" cpack -G DEB -B "$top/$tree/pkg" >/dev/null)
  sleep 1
done
for prog in intgrow/intgrow wordgrow/wordgrow userbeacon/userbeacon; do
  cmp "$top/one/out/$prog" "$top/second-tree/out/$prog"
done
cmp "$top"/one/pkg/*.deb "$top"/second-tree/pkg/*.deb
out=$top/one/out
tarball=$out/smalltools-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt").tar.xz
cmake --build "$out" --target package_source >/dev/null
mv "$tarball" "$top/first.tar.xz"
cmake --build "$out" --target package_source >/dev/null
cmp "$top/first.tar.xz" "$tarball"
