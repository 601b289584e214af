# SPDX-License-Identifier: MIT
# 64-bit ARM, under qemu-user.
set(triplet aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(qemu_arch aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross.cmake)
