#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints the tree's files below the folder given, one a line, relative to
# it: the files git tracks where the folder is a git work tree's top, else
# (a release tarball) every file outside the build folders, CMake's and
# Debian's. Optional patterns keep only the names that match one.
set -eu
cd "$1"
shift
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  git ls-files -- "$@"
  exit 0
fi
find . \( -path ./.git -o -path ./build -o -path './obj-*' -o -path ./debian/.debhelper \
  -o -path ./debian/tmp -o -path ./debian/smalltools -o -path ./debian/files \
  -o -path './debian/*.substvars' -o -path ./debian/debhelper-build-stamp \) -prune \
  -o -type f -print |
  sed 's|^\./||' | sort |
  if [ $# -eq 0 ]; then cat; else
    while IFS= read -r f; do
      for p in "$@"; do
        # shellcheck disable=SC2254
        case $f in $p) echo "$f"; break ;; esac
      done
    done
  fi
