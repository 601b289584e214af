#!/bin/sh
# SPDX-License-Identifier: MIT
# Starts the command given (an emulator and its words) as root of a user
# namespace of its own when we are not root and the kernel allows it, and
# as it is otherwise. qemu-user runs a thread of its own, and a process of
# more than one thread cannot make a user namespace: one made here, by a
# native process of one thread, lets the test inside make the rest.
if [ "$(id -u)" -ne 0 ] && unshare --user --map-root-user true 2>/dev/null; then
  exec unshare --user --map-root-user "$@"
fi
exec "$@"
