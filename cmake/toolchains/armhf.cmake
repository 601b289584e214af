# SPDX-License-Identifier: MIT
# 32-bit ARM with hardware floating point, under qemu-user.
set(triplet arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(qemu_arch arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
