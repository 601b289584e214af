#!/bin/sh
# SPDX-License-Identifier: MIT
# The tree's files below the folder given, one a line, relative to it: the
# one list that the checks, the copies of the tree and the release tarball
# take. Where the folder is a git work tree's top, the files git tracks;
# without git (a release tarball), every file outside git's folder, the
# presets' build/ (whose folders have no CMakeCache.txt until their
# configure ends), any folder that holds a CMakeCache.txt (a build folder,
# wherever it lies) and what a Debian package build leaves. Optional patterns keep only the names
# that match one.
set -eu
cd "$1"
shift
if [ -e .git ] && command -v git >/dev/null 2>&1; then
  # A repository git refuses (one owned by another user, say) fails here,
  # with git's reason, rather than falling back to every file in it.
  top=$(git rev-parse --show-toplevel)
  if [ "$top" = "$(pwd -P)" ]; then
    git ls-files -- "$@"
    exit 0
  fi
fi
find . \( -path ./.git -o -path ./build -o -path './obj-*' -o -path ./debian/.debhelper -o -path ./debian/tmp \
  -o -path ./debian/smalltools -o -path ./debian/files -o -path './debian/*.substvars' \
  -o -path ./debian/debhelper-build-stamp \) -prune \
  -o -type d ! -path . -exec test -e '{}/CMakeCache.txt' \; -prune \
  -o ! -type d -print |
  sed 's|^\./||' | LC_ALL=C sort |
  if [ $# -eq 0 ]; then cat; else
    while IFS= read -r f; do
      for p in "$@"; do
        # shellcheck disable=SC2254
        case $f in $p) echo "$f"; break ;; esac
      done
    done
  fi
