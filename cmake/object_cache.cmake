# SPDX-License-Identifier: MIT
# OBJECT_CACHE (the ci preset): the build's compiles go through ccache, into
# BUILD/ccache/objects, where the checks that build the tree again in fresh
# copies (check.readme_commands, check.source_package) find them, read-only.
# Warnings as errors stay as strict: the cache is written only by builds
# with WERROR, whose every stored object compiled with -Werror and so
# without a warning. -Werror is left out of the hash so that the checks'
# builds without it find those objects; a build with -Werror is thus only
# ever served objects that passed -Werror. A build without WERROR writes
# nothing here. Without ccache the build runs as it would without the
# option, and the checks compile everything.
if(NOT OBJECT_CACHE)
  return()
endif()
if(NOT WERROR)
  message(FATAL_ERROR "OBJECT_CACHE takes WERROR: the cache holds only objects that compiled with -Werror")
endif()
find_program(CCACHE_PROGRAM ccache)
if(NOT CCACHE_PROGRAM)
  message(STATUS "No ccache: the checks' builds compile everything")
  return()
endif()
# Paths below the common folder of the tree and the build, where the checks'
# copies lie (in the tests' TMPDIR), are hashed relative to the compile's
# folder, so that a copy at the same depth under its build/ hits.
set(OBJECT_CACHE_BASE ${CMAKE_SOURCE_DIR})
while(NOT OBJECT_CACHE_BASE STREQUAL "/")
  string(FIND "${CMAKE_BINARY_DIR}/" "${OBJECT_CACHE_BASE}/" at)
  if(at EQUAL 0)
    break()
  endif()
  get_filename_component(OBJECT_CACHE_BASE ${OBJECT_CACHE_BASE} DIRECTORY)
endwhile()
set(OBJECT_CACHE_DIR ${PROJECT_BINARY_DIR}/ccache)
file(MAKE_DIRECTORY ${OBJECT_CACHE_DIR}/tmp)
# The settings a reader takes too (checks/object_cache.sh): only the
# storage, remote-only in a file tree that a reader opens read-only, and
# where the counters go differ. A precompiled header needs the sloppiness.
set(OBJECT_CACHE_SETTINGS CCACHE_BASEDIR=${OBJECT_CACHE_BASE} CCACHE_NOHASHDIR=1
  CCACHE_IGNOREOPTIONS=-Werror CCACHE_SLOPPINESS=pch_defines,time_macros)
# ccache reads its storage as URLs split at blanks, with attributes after
# '|': those and '%' go percent-encoded, which it decodes.
string(REPLACE "%" "%25" objects_url "${OBJECT_CACHE_DIR}/objects")
string(REPLACE " " "%20" objects_url "${objects_url}")
string(REPLACE "|" "%7C" objects_url "${objects_url}")
set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${OBJECT_CACHE_SETTINGS}
  CCACHE_DIR=${OBJECT_CACHE_DIR} CCACHE_TEMPDIR=${OBJECT_CACHE_DIR}/tmp CCACHE_REMOTE_ONLY=1
  CCACHE_REMOTE_STORAGE=file:${objects_url} CCACHE_NOREADONLY=1
  CCACHE_NORECACHE=1 CCACHE_NODISABLE=1 ${CCACHE_PROGRAM})
