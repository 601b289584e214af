# SPDX-License-Identifier: MIT
# What every cross build shares; a toolchain file beside this one sets
# triplet, processor and, where no machine of ours runs the target's code
# itself, qemu_arch (or qemu_fallback, where some do: cmake/target_way.cmake
# decides), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(DEFINED qemu_arch)
  # ctest runs each test binary through it (in a user namespace of its own
  # when not root: cmake/host_programs.cmake puts that in front), and
  # the tests put qemu in front of each target program they start: no
  # binfmt registration is needed.
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${qemu_arch} -L /usr/${triplet})
endif()
