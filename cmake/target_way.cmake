# SPDX-License-Identifier: MIT
# How this build's programs run on this machine, found once at configure:
# natively, or under the target's qemu-user. A toolchain file that names
# qemu_arch always runs under it; one that names qemu_fallback runs
# natively where a program built for the target starts here, and under
# qemu-${qemu_fallback} where it does not (an x86-64 kernel without 32-bit
# support refuses an i386 program with ENOEXEC). EMULATE asks for the
# emulator even where the machine runs the code. The way, and why, goes to
# way.txt in the build folder, for the test command's summary.
option(EMULATE "Run the target's programs under qemu-user even where this machine runs them" OFF)
set(target_way "natively")
if(CMAKE_CROSSCOMPILING AND DEFINED qemu_fallback)
  try_compile(probe_built ${PROJECT_BINARY_DIR}/runs-here
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/runs_here.cpp
    COPY_FILE ${PROJECT_BINARY_DIR}/runs-here/probe)
  if(NOT probe_built)
    message(FATAL_ERROR "The ${CMAKE_CXX_COMPILER} cannot build a program for the target")
  endif()
  execute_process(COMMAND ${PROJECT_BINARY_DIR}/runs-here/probe
    RESULT_VARIABLE ran OUTPUT_QUIET ERROR_QUIET)
  if(EMULATE)
    set(why "EMULATE asked for it")
  elseif(NOT ran STREQUAL "0")
    set(why "this machine does not run the target's code: ${ran}")
  endif()
  if(DEFINED why)
    set(qemu_arch ${qemu_fallback})
    # The machine's own C library of the target, through multiarch: with
    # the cross toolchain's (-L), a forked child of qemu-i386 never runs.
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${qemu_arch})
    set(target_way "under qemu-${qemu_arch} (${why})")
  endif()
elseif(CMAKE_CROSSCOMPILING_EMULATOR)
  set(target_way "under qemu-${qemu_arch}")
endif()
message(STATUS "The programs run ${target_way}")
file(WRITE ${PROJECT_BINARY_DIR}/way.txt "${target_way}\n")
