# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the checks that build the tree again in fresh copies. Where
# the build under test has an object cache (OBJECT_CACHE,
# cmake/object_cache.cmake: SMALLTOOLS_OBJECT_CACHE names its objects, and
# the CCACHE_ settings it was written with come along) and ccache is here,
# object_cache makes the first configure of a copy from then on compile
# through ccache: CMake takes the launcher from the environment, so the
# commands run as they are written.
# object_cache DIR WAY STORAGE [BASE]: ccache's counters, and the objects
# of the check's own, in the folder DIR; STORAGE shared takes the build's
# objects too, read-only (a folder the user cannot read is a miss), own
# DIR's alone. WAY is read (store nothing) or write (DIR takes what
# compiles without a hit). Paths below BASE (by default the build's) are
# hashed relative to the compile's folder. Only builds
# with the same flags, the check's own, may share DIR by write: the
# build's objects compiled with -Werror and so serve a compile with or
# without it, while those of DIR compiled with the check's flags alone.
object_cache() {
  [ -n "${SMALLTOOLS_OBJECT_CACHE:-}" ] && command -v ccache >/dev/null || return 0
  mkdir -p "$1/tmp"
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_DIR="$1" CCACHE_TEMPDIR="$1/tmp"
  unset CCACHE_REMOTE_STORAGE CCACHE_REMOTE_ONLY CCACHE_READONLY CCACHE_RECACHE CCACHE_DISABLE
  [ "$2" = write ] || export CCACHE_READONLY=1
  # Its storage is URLs split at blanks, attributes after '|': those and
  # '%' go percent-encoded, which ccache decodes.
  [ "$3" != shared ] || export CCACHE_REMOTE_STORAGE="file:$(printf '%s' "$SMALLTOOLS_OBJECT_CACHE" |
    sed 's/%/%25/g; s/ /%20/g; s/|/%7C/g')|read-only"
  [ -z "${4-}" ] || export CCACHE_BASEDIR="$4"
  ccache --zero-stats >/dev/null
}
# Compiles from here on take no stored object, whatever launcher or ccache
# the environment named.
object_cache_off() {
  unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER CCACHE_DIR
  export CCACHE_DISABLE=1
}
# Says how many of the compiles since object_cache took a stored object.
object_cache_hits() {
  [ "${CMAKE_CXX_COMPILER_LAUNCHER-}" = ccache ] || return 0
  ccache --print-stats | awk '$1 ~ /^(direct|preprocessed)_cache_hit$/ { hit += $2 }
    $1 == "cache_miss" { miss = $2 }
    END { printf "object cache: %d of %d compiles took a stored object\n", hit, hit + miss }'
}
