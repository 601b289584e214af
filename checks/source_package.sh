#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian source package from a copy of the tree that holds the
# build folders a developer's tree may hold: a plain configure's build/, a
# preset's build/default and another architecture's Debian build folder,
# each with programs and a CMakeCache.txt. First `dpkg-buildpackage -us
# -uc` (source, then binary, which leaves its own obj-TRIPLET and its
# products in debian/), then `dpkg-buildpackage -S -us -uc` on top of
# that. Each time the source package, unpacked, holds exactly the tree's
# files (tree_files.sh), and lintian --pedantic finds nothing in it; and the
# package build's clean has taken its own folder away.
set -eu
src=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
tree=$top/smalltools
sh "$here/copy_tree.sh" "$src" "$tree"
sh "$src/scripts/orig" "$tree" >/dev/null
cd "$tree"
case $(dpkg --print-architecture) in arm64) other=amd64 ;; *) other=arm64 ;; esac
other=$(dpkg-architecture -a "$other" -qDEB_HOST_GNU_TYPE 2>/dev/null)
# shellcheck source=checks/lintian_policy.sh
. "$here/lintian_policy.sh"
for folder in build build/default "obj-$other"; do
  # Ninja, as the package build: GNU make takes no ':' in a path.
  { cmake -S . -B "$folder" -G Ninja -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF &&
    cmake --build "$folder"; } >"$top/folder.log" 2>&1 || { tail -n 30 "$top/folder.log" >&2; exit 1; }
done
sh "$here/tree_files.sh" "$src" >"$top/expected"
own=obj-$(dpkg-architecture -qDEB_HOST_GNU_TYPE)
version=$(dpkg-parsechangelog -S Version)
# The source package as dpkg-source unpacks it (less .pc/, where it notes
# which patches it applied), against the one list.
members() {
  rm -rf "$top/x"
  dpkg-source --no-check -x "$top/smalltools_$version.dsc" "$top/x" >/dev/null
  (cd "$top/x" && find . -path ./.pc -prune -o ! -type d -print | sed 's|^\./||' | LC_ALL=C sort) >"$top/members"
  diff -u "$top/expected" "$top/members" >&2 ||
    { echo "the source package ($1) is not the tree's files" >&2; exit 1; }
  policy=$(TMPDIR=$top lintian_policy_args "$top/smalltools_$version.dsc")
  # shellcheck disable=SC2086 # $policy is no option or one of two words
  TMPDIR=$top lintian --pedantic --fail-on error,warning,pedantic $policy "$top/smalltools_$version.dsc" >&2 ||
    { echo "lintian on the source package ($1)" >&2; exit 1; }
}
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" dpkg-buildpackage -us -uc >"$top/build.log" 2>&1 ||
  { tail -n 30 "$top/build.log" >&2; exit 1; }
[ -f "$own/CMakeCache.txt" ] || { echo "the package build left no $own" >&2; exit 1; }
members "with build folders"
dpkg-buildpackage -S -us -uc >"$top/source.log" 2>&1 || { tail -n 30 "$top/source.log" >&2; exit 1; }
members "after a package build"
for left in "$own" debian/.debhelper debian/smalltools; do
  [ ! -e "$left" ] || { echo "the package build's clean left $left" >&2; exit 1; }
done
