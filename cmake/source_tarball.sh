#!/bin/sh
# SPDX-License-Identifier: MIT
# Packs the tree's files (checks/tree_files.sh's list, nothing else) of the
# folder SRC into DEST.tar.xz, under a folder named as DEST is. The same
# files give the same bytes whoever packs them, wherever they lie and
# whatever their times: names sorted, owner and group 0 without names, modes
# 644 or 755 (755 for folders and files with an execute bit; no set-id or
# sticky bit, which a folder takes from a set-group-id one it is made in,
# and which tar's = keeps on folders unless told), every time
# SOURCE_DATE_EPOCH (unset, the date of debian/changelog's entry, as
# Debian's own builds take it), and xz's settings fixed.
set -eu
src=$1
dest=$2
name=$(basename "$dest")
# Options from the environment would change the bytes.
unset TAR_OPTIONS XZ_OPT XZ_DEFAULTS
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  signed=$(sed -n 's/^ -- .*>  //p' "$src/debian/changelog" | head -n 1)
  SOURCE_DATE_EPOCH=$(date -d "$signed" +%s)
fi
stage=$(mktemp -d)
trap 'rm -rf "$stage" "$dest.tar.xz.new"' EXIT
trap 'exit 1' INT TERM HUP
sh "$src/checks/copy_tree.sh" "$src" "$stage/$name"
tar -C "$stage" --format=gnu --sort=name --owner=0 --group=0 --numeric-owner \
  --mode=u=rwX,go=rX,a-st --mtime="@$SOURCE_DATE_EPOCH" --hard-dereference \
  -cf "$stage/$name.tar" "$name"
xz -6 --check=crc64 --threads=1 -c "$stage/$name.tar" >"$dest.tar.xz.new"
mv "$dest.tar.xz.new" "$dest.tar.xz"
