#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when cppcheck finds nothing in any file the build compiles. A
# cppcheck with --check-level (Debian 13's 2.17; not 12's 2.10) limits its
# analysis of branches unless told otherwise, and says so in a message that
# fails the check: it is told to analyse them all.
level=
cppcheck --help | grep -q -- --check-level= && level=--check-level=exhaustive
exec cppcheck --project="$1/compile_commands.json" --library=googletest \
  --enable=warning,performance,portability --inline-suppr --quiet --error-exitcode=1 $level
