#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when every C++ file is as clang-format would write it.
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 1
files=$(sh "$here/tree_files.sh" . '*.cpp' '*.hpp')
[ -n "$files" ] || { echo "no C++ files in $1" >&2; exit 1; }
# One name a line, each a word of its own.
printf '%s\n' "$files" | tr '\n' '\0' | xargs -0 clang-format --dry-run --Werror
