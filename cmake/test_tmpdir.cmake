# SPDX-License-Identifier: MIT
# Every test's TMPDIR is a folder of the build's own, which CTest empties
# before the tests run and again after them: what a test leaves there, one
# that CTest's time-out killed with all its processes included, is gone by
# the end of the run, or at the latest when the next run starts.
include(${CMAKE_CURRENT_LIST_DIR}/time_factor.cmake)
set(TEST_TMPDIR ${PROJECT_BINARY_DIR}/tmp)
# This build folder's tag, in the names of what its runs make outside it
# (the booted containers' cgroups).
string(MD5 TEST_RUN_TAG ${PROJECT_BINARY_DIR})
string(SUBSTRING ${TEST_RUN_TAG} 0 8 TEST_RUN_TAG)
set(TEST_TMPDIR_PROPERTIES ENVIRONMENT TMPDIR=${TEST_TMPDIR} FIXTURES_REQUIRED test_tmpdir
  ${TIME_FACTOR_PROPERTIES} TIMEOUT ${TEST_TIMEOUT})
file(MAKE_DIRECTORY ${TEST_TMPDIR})

# The two tests that empty it, in the folder that calls this; the one
# before also finds the factor of this run's time limits as configured.
function(add_test_tmpdir_fixture)
  set(empty ${CMAKE_COMMAND} -DDIR=${TEST_TMPDIR} -DTIME_FACTOR=${TIME_FACTOR}
    -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/empty_folder.cmake)
  add_test(NAME tmpdir.empty_before COMMAND ${empty})
  add_test(NAME tmpdir.empty_after COMMAND ${empty})
  set_tests_properties(tmpdir.empty_before PROPERTIES FIXTURES_SETUP test_tmpdir LABELS fixture)
  set_tests_properties(tmpdir.empty_after PROPERTIES FIXTURES_CLEANUP test_tmpdir LABELS fixture)
  set_tests_properties(tmpdir.empty_before tmpdir.empty_after PROPERTIES TIMEOUT ${TEST_TIMEOUT})
endfunction()

# Gives every test that add_test made in the calling folder that TMPDIR,
# the time factor, and the default time-out
# where it has none of its own, beside the fixtures it requires already;
# gtest_discover_tests takes TEST_TMPDIR_PROPERTIES among its PROPERTIES.
function(tests_use_tmpdir)
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(FILTER tests EXCLUDE REGEX "^tmpdir\\.")
  foreach(test ${tests})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TMPDIR=${TEST_TMPDIR})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED test_tmpdir)
    set_tests_properties(${test} PROPERTIES ${TIME_FACTOR_PROPERTIES})
    get_test_property(${test} TIMEOUT timeout)
    if(NOT timeout)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${TEST_TIMEOUT})
    endif()
  endforeach()
endfunction()
