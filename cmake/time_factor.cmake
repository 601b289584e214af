# SPDX-License-Identifier: MIT
# A time limit of the tests guards against a hang, never against slowness:
# each lasts TIME_FACTOR times what it needs on a fast machine. A slow one
# (an emulator, a CPU quota, a busy core) configures with
# SMALLTOOLS_TIME_FACTOR=N in the environment, a whole number up to 1000,
# which wins over the cache where it is set. CTest's time-outs are
# multiplied here; the tests get the factor as SMALLTOOLS_TIME_FACTOR and
# multiply their own waits by it.
set(time_factor_doc "How many times its length on a fast machine each time limit of the tests lasts")
set(TIME_FACTOR 1 CACHE STRING "${time_factor_doc}")
if(NOT "$ENV{SMALLTOOLS_TIME_FACTOR}" STREQUAL "")
  set(TIME_FACTOR "$ENV{SMALLTOOLS_TIME_FACTOR}" CACHE STRING "${time_factor_doc}" FORCE)
endif()
if(NOT TIME_FACTOR MATCHES "^[1-9][0-9]*$" OR TIME_FACTOR GREATER 1000)
  message(FATAL_ERROR "SMALLTOOLS_TIME_FACTOR must be a whole number from 1 to 1000: '${TIME_FACTOR}'")
endif()
message(STATUS "The tests' time limits are ${TIME_FACTOR} times their length on a fast machine")
file(WRITE ${PROJECT_BINARY_DIR}/time_factor.txt "${TIME_FACTOR}\n")

# SECONDS times the factor, into the variable VAR.
function(time_scaled var seconds)
  math(EXPR scaled "${seconds} * ${TIME_FACTOR}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()
# A test without a time-out of its own gets this one: a hang fails the test
# instead of holding the run.
time_scaled(TEST_TIMEOUT 600)
# What each test gets (an ENVIRONMENT_MODIFICATION, so that it goes beside
# a test's ENVIRONMENT in gtest_discover_tests' PROPERTIES).
set(TIME_FACTOR_PROPERTIES ENVIRONMENT_MODIFICATION SMALLTOOLS_TIME_FACTOR=set:${TIME_FACTOR})
# How long the build lets a test program list its tests (GoogleTest's 5 s),
# also for the summary, which names it where a listing ran out of it.
time_scaled(TEST_DISCOVERY_TIMEOUT 5)
file(WRITE ${PROJECT_BINARY_DIR}/discovery_timeout.txt "${TEST_DISCOVERY_TIMEOUT}\n")
