# SPDX-License-Identifier: MIT
# 32-bit x86, run natively on an x86-64 kernel on i386's own C library
# (libc6:i386, through multiarch).
set(triplet i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
