#!/bin/sh
# SPDX-License-Identifier: MIT
# scripts/uninstall removes what cmake --install put under a prefix and
# nothing else, even after cpack has rewritten install_manifest.txt in the
# same build folder: a file of someone else's in bin/ stays, and so does
# bin/; everything else goes.
set -eu
src=$1
build=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
touch "$prefix/bin/not-ours"
(cd "$build" && cpack -G DEB -B "$top/pkg" >/dev/null)
"$src/scripts/uninstall" "$build" "$prefix"
left=$(cd "$prefix" && find . -mindepth 1 | sort)
[ "$left" = "./bin
./bin/not-ours" ] || { printf 'left under the prefix:\n%s\n' "$left" >&2; exit 1; }
