# SPDX-License-Identifier: MIT
# cmake -DDIR=FOLDER -DTIME_FACTOR=N -P empty_folder.cmake: FOLDER, there
# and empty. Fails where the environment names a time factor other than
# the N configured, which the tests' time-outs were made with.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
if(NOT "$ENV{SMALLTOOLS_TIME_FACTOR}" STREQUAL "" AND NOT "$ENV{SMALLTOOLS_TIME_FACTOR}" STREQUAL "${TIME_FACTOR}")
  message(FATAL_ERROR "SMALLTOOLS_TIME_FACTOR is $ENV{SMALLTOOLS_TIME_FACTOR} here, but the tests "
    "were configured with ${TIME_FACTOR}: configure again (cmake --preset PRESET) for it to count")
endif()
