#!/bin/sh
# SPDX-License-Identifier: MIT
# The test command's summary: a test that CTest could not run (its program
# or a required file missing) is failed, not skipped; a shared skip reason
# is printed once; the failures are the last lines before the verdict, each
# with why: a time-out with its limit, a check's first line that reads as an
# error, GoogleTest's failure condensed; and a ctest that failed where no
# test did fails the run; a preset that did not build is named with its
# first error line, or as a listing of tests that ran out of time; each
# preset's way is shown, with the factor of its time limits.
set -eu
src=$1
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
cmake -S "$src/checks/summary" -B "$top/b" >/dev/null
cmake --build "$top/b" >/dev/null
status=0
mkdir "$top/passes" "$top/broken"
echo "under qemu-x (asked)" >"$top/b/way.txt"
echo 4 >"$top/b/time_factor.txt"
# The summary reads the build folder, as the test command leaves it.
ctest --test-dir "$top/b" --output-junit "$top/b/junit.xml" >"$top/b/test.log" 2>&1 || status=$?
expect() {
  [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1" >&2; exit 1; }
}
# GoogleTest names a failure by the file as it was compiled.
gtest_file=$src/checks/summary/gtest_cases.cpp
if out=$("$src/scripts/summary" "cases=$status=$top/b"); then
  echo "the summary passed a run with tests that could not run:" >&2
  echo "$out" >&2
  exit 1
fi
expect "$(printf '%s\n' "$out" | tail -n 12)" "    2 tests:
      cases     asks_to_skip
      cases     skips_too
Failed:
  cases     program_missing: Unable to find executable: $top/b/not-built
  cases     file_missing: Required Files Missing: Unable to find required file: $top/b/not-made
  cases     times_out: timed out after 1.5 s (SMALLTOOLS_TIME_FACTOR at configure raises it)
  cases     first_error: dpkg-checkbuilddeps: error: Unmet build dependencies: build-essential:native
  cases     gtest.FailsWithItsOwnMessage: $gtest_file:18: the sandbox: [the run did not end within 15 s]
  cases     gtest.ComparesAndSays: $gtest_file:23: Expected equality of these values: status(); Which is: \"exit 1\"; \"exit 0\"; the program said: no such file
  cases     gtest.HoldsNoCondition: $gtest_file:28: Value of: status().empty(); Actual: false; Expected: true
FAILED: 1 passed, 7 failed, 2 skipped"
expect "$(printf '%s\n' "$out" | grep -c 'the machine says no')" 1
# --terse: each reason with its count, no test named under it.
out=$("$src/scripts/summary" --terse "cases=$status=$top/b") || true
expect "$(printf '%s\n' "$out" | grep -A1 'the machine says no')" "  the machine says no
    2 tests"
expect "$(printf '%s\n' "$out" | grep -c '^      cases ')" 0
expect "$(printf '%s\n' "$out" | grep '^cases ')" \
  "cases            1       7        2  under qemu-x (asked), time limits x4"
# Only the passing test, but ctest said it failed.
ctest --test-dir "$top/b" -R '^passes$' --output-junit "$top/passes/junit.xml" >/dev/null
if out=$("$src/scripts/summary" "cases=8=$top/passes"); then
  echo "the summary passed a run whose ctest failed:" >&2
  echo "$out" >&2
  exit 1
fi
expect "$(printf '%s\n' "$out" | tail -n 2)" "  cases     (ctest): ctest exited 8, yet no test of it failed
FAILED: 1 passed, 1 failed, 0 skipped"
# A preset that did not build: its first error line, with the line after
# it where that only says where.
printf '%s\n' "[1/2] Building" "FAILED: a.o" "CMake Error at t.cmake:1 (message):" \
  "  Error running test executable." "x.cpp:1: error: later" >"$top/broken/test.log"
if out=$("$src/scripts/summary" "broken=1=$top/broken"); then
  echo "the summary passed a preset that did not build:" >&2
  echo "$out" >&2
  exit 1
fi
expect "$(printf '%s\n' "$out" | grep '^broken')" "broken         did not build or run  not configured"
expect "$(printf '%s\n' "$out" | tail -n 2)" "  broken    (the build): CMake Error at t.cmake:1 (message): Error running test executable.
FAILED: 0 passed, 1 failed, 0 skipped"
# A test program that takes longer than the build lets it to list its
# tests: the build's limit, as written at configure, and what raises it.
cmake -S "$src/checks/summary" -B "$top/slow" -DLIST_SLOWLY=ON >"$top/slow.log" 2>&1
if cmake --build "$top/slow" --target lists_slowly >>"$top/slow.log" 2>&1; then
  echo "a program that lists its tests too slowly was built:" >&2
  cat "$top/slow.log" >&2
  exit 1
fi
mv "$top/slow.log" "$top/slow/test.log"
out=$("$src/scripts/summary" "slow=1=$top/slow") || true
expect "$(printf '%s\n' "$out" | tail -n 2)" "  slow      (the build): listing the tests of $top/slow/lists_slowly timed out after 1 s (SMALLTOOLS_TIME_FACTOR at configure raises it)
FAILED: 0 passed, 1 failed, 0 skipped"
