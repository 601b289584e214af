#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs its words in a mount namespace of their own whose every mount is
# private, made so from the namespace's real root, where entering it again
# stands: in a chroot, / may be no mount point. What they mount is seen
# nowhere else and ends with their last process.
exec unshare --mount --propagation unchanged sh -c \
  'nsenter --mount=/proc/self/ns/mnt mount --make-rprivate / && exec "$@"' sh "$@"
