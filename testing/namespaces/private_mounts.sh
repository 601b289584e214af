#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs its words in a mount namespace of their own whose every mount is
# private, made so from the namespace's real root, where entering it again
# stands (in a chroot, / may be no mount point), and in a PID namespace of
# their own: what they mount is seen nowhere else, and all they start ends
# with them, even when a SIGKILL ends them.
exec unshare --mount --propagation unchanged --pid --fork --kill-child sh -c \
  'nsenter --mount=/proc/self/ns/mnt mount --make-rprivate / && exec "$@"' sh "$@"
