#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/uninstall removes what cmake --install put under a prefix and
# nothing else, even after a staged install (as a packager's, with DESTDIR)
# has rewritten install_manifest.txt in the same build folder: a file of
# someone else's in bin/ stays, and so does
# bin/; so do folders that were there, empty, before the install. Into a
# new prefix, everything goes, the prefix too. It builds the programs in a
# build folder of its own, so that no install made from the build under
# test, and no record of one, is taken for the check's. Skips (77) where
# its folder holds a ':', which GNU make, the build's, cannot take.
set -eu
src=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
case $top in
  *:*) echo "skipped: the check's folder $top holds a ':', which GNU make cannot take"; exit 77 ;;
esac
build=$top/build
cmake -S "$src" -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
expect() {
  [ "$1" = "$2" ] || { printf '%s:\n%s\nexpected:\n%s\n' "$3" "$1" "$2" >&2; exit 1; }
}
left() { (cd "$1" && find . -mindepth 1 | sort); }

prefix=$top/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
touch "$prefix/bin/not-ours"
DESTDIR=$top/stage cmake --install "$build" --prefix /usr >/dev/null
"$src/scripts/uninstall" "$build" "$prefix"
expect "$(left "$prefix")" "./bin
./bin/not-ours" "left under the prefix"

# Folders made beforehand, as /usr/local has them, stay.
had=$top/had
mkdir -p "$had/bin" "$had/share/man/man1" "$had/share/doc"
before=$(left "$had")
cmake --install "$build" --prefix "$had" >/dev/null
"$src/scripts/uninstall" "$build" "$had"
expect "$(left "$had")" "$before" "left where folders were there before"

new=$top/new
cmake --install "$build" --prefix "$new" >/dev/null
"$src/scripts/uninstall" "$build" "$new"
[ ! -e "$new" ] || { echo "left of a new prefix: $(left "$new")" >&2; exit 1; }
ls "$build/install-folders" | grep . && { echo "records left in $build/install-folders" >&2; exit 1; }
exit 0
