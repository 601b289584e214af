#!/bin/sh
# SPDX-License-Identifier: MIT
# Copies the tree's files (tree_files.sh: git's, or a tarball's without
# build folders) from the folder SRC to the new folder DEST, as they stand.
set -eu
src=$1
dest=$2
mkdir -p "$dest"
list=$(mktemp)
trap 'rm -f "$list" "$list.tar"' EXIT
trap 'exit 1' INT TERM HUP
sh "$(dirname "$0")/tree_files.sh" "$src" >"$list"
(cd "$src" && tar --no-recursion -cf "$list.tar" -T "$list")
tar -xf "$list.tar" -C "$dest"
rm -f "$list.tar"
