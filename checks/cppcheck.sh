#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when cppcheck finds nothing in any file the build compiles.
exec cppcheck --project="$1/compile_commands.json" --library=googletest \
  --enable=warning,performance,portability --inline-suppr --quiet --error-exitcode=1
