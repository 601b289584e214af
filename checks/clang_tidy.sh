#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when clang-tidy finds nothing in the files the build compiles (those
# matching the optional patterns, regular expressions): Debian's
# run-clang-tidy, on every core this process may use. The compile flags may
# be g++'s; clang is told to let those it lacks pass.
build=$1
shift
log=$build/clang-tidy.log
run-clang-tidy -quiet -p "$build" -j "$(nproc)" -extra-arg=-Wno-ignored-optimization-argument \
  -extra-arg=-Wno-unknown-warning-option "$@" >"$log" 2>&1
found=$?
# The log bare of the colours that clang-tidy 14's runner always asks for.
sed -i "s/$(printf '\033')\[[0-9;]*m//g" "$log"
# The findings; the whole log where none is named (clang-tidy could not run).
[ "$found" -eq 0 ] || { grep -E 'error:|warning:' "$log" || cat "$log"; exit 1; }
# The runner logs each file's command, which ends in -p=BUILD -quiet FILE.
grep -qF -- "-p=$build -quiet " "$log" || { echo "no file of the build matches: $*" >&2; exit 1; }
