#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when clang-tidy finds nothing in the files the build compiles (those
# matching the optional pattern). The compile flags may be g++'s; clang is
# told to let those it lacks pass.
build=$1
shift
run-clang-tidy -quiet -p "$build" -j "$(nproc)" \
  -extra-arg=-Wno-ignored-optimization-argument -extra-arg=-Wno-unknown-warning-option \
  "$@" >"$build/clang-tidy.log" 2>&1 || { grep -E 'error:|warning:' "$build/clang-tidy.log"; exit 1; }
