# SPDX-License-Identifier: MIT
# 64-bit big-endian IBM Z, under qemu-user.
set(triplet s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(qemu_arch s390x)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
