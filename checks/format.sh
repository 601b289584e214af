#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when every C++ file is as clang-format would write it.
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 1
files=$(sh "$here/tree_files.sh" . '*.cpp' '*.hpp')
[ -n "$files" ] || { echo "no C++ files in $1" >&2; exit 1; }
exec clang-format --dry-run --Werror $files
