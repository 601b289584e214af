#!/bin/sh
# SPDX-License-Identifier: MIT
# How ctest starts a test program under qemu-user: the command given (the
# emulator and its words), as root of a user namespace of its own when we
# are not root and the kernel allows it, and as it is otherwise. qemu-user
# runs a thread of its own, and a process of more than one thread cannot
# make a user namespace: one made here, by a native process of one thread,
# lets the test inside make the rest.
# LeakSanitizer's stop-the-world never returns under qemu-user, so a
# sanitized program would hang at its exit: it is turned off here, where
# the sanitizers read it (the process's own environment, not qemu's -E),
# and the programs the test starts inherit that. failalloc's count of
# blocks still live at exit sees leaks instead.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
export ASAN_OPTIONS
if [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user true 2>/dev/null; then
  exec unshare --user --map-root-user "$@"
fi
exec "$@"
