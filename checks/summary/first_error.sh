#!/bin/sh
# SPDX-License-Identifier: MIT
# The output of a package build that stops at a missing build dependency,
# after lines that name errors without being one: CMake's status, file
# names and options, counts of none, a skip, a comment of commands.
cat <<'OUT'
-- Looking for pthread_create in pthreads - not found
[ 50%] Building CXX object userbeacon/CMakeFiles/beacon.dir/error.cpp.o
c++ -Wno-error=unused -c ../userbeacon/error_test.cpp -o fail_nth_call.o
100% tests passed, 0 tests failed out of 3
==12== ERROR SUMMARY: 0 errors from 0 contexts (suppressed: 0 from 0)
skipped: the machine cannot boot a container
# removed again after the install, failed or not.
dpkg-checkbuilddeps: error: Unmet build dependencies: build-essential:native
dpkg-buildpackage: warning: build dependencies/conflicts unsatisfied; aborting
dpkg-buildpackage: error: failed
dpkg-buildpackage: warning: (Use -d flag to override.)
OUT
exit 1
