#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when every C++ file is as clang-format would write it.
cd "$1" || exit 1
files=$(git ls-files '*.cpp' '*.hpp' 2>/dev/null) || files=$(find . -name '*.[ch]pp' -not -path './build/*')
exec clang-format --dry-run --Werror $files
