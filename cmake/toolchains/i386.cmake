# SPDX-License-Identifier: MIT
# 32-bit x86, on i386's own C library (libc6:i386, through multiarch):
# natively where the x86-64 kernel runs 32-bit code, else under qemu-i386
# (cmake/target_way.cmake finds out which).
set(triplet i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(qemu_fallback i386)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
