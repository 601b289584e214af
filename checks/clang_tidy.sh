#!/bin/sh
# Passes when clang-tidy finds nothing in any file the build compiles.
# The compile flags are g++'s; clang is told to let those it lacks pass.
exec run-clang-tidy -quiet -p "$1" -j "$(nproc)" \
  -extra-arg=-Wno-ignored-optimization-argument -extra-arg=-Wno-unknown-warning-option \
  >"$1/clang-tidy.log" 2>&1 || { grep -E 'error:|warning:' "$1/clang-tidy.log"; exit 1; }
