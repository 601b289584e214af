#!/bin/sh
# SPDX-License-Identifier: MIT
# The setup hook of deps.sh's chroot ROOT, in mmdebstrap's own mount
# namespace, before its apt-get update: the chroot goes onto a tmpfs there,
# and the folder that keeps the .debs between runs (DEPS_CACHE) onto its
# var/cache/apt/archives, so that mmdebstrap's own download of the minbase
# packages finds them there too. The tmpfs (about 1.8 GB at the end, in
# memory while the check runs) spares the disk the writes and syncs of the
# unpack and mmdebstrap's file-by-file removal of the chroot; both mounts
# end with the namespace, and deps_chroot.sh unmounts the cache before
# mmdebstrap's cleanup. What dpkg and apt do in the chroot is the same on
# any file system.
set -eu
root=$1
# What mmdebstrap's setup wrote there (its apt and dpkg settings, sources,
# resolv.conf) moves onto the tmpfs as it is, by way of deps.sh's folder
# (DEPS_TMP): mmdebstrap gives its hooks no TMPDIR.
# Only where the memory free for it is twice that (4 GiB): else the chroot
# stays on the disk, and the check says so.
available=$(awk '$1 == "MemAvailable:" { print int($2 / 1048576) }' /proc/meminfo)
if [ "${available:-0}" -ge 4 ]; then
  tar -C "$root" -cf "$DEPS_TMP/setup.tar" .
  mount -t tmpfs -o size=6g,mode=755 deps-chroot "$root"
  tar -C "$root" -xpf "$DEPS_TMP/setup.tar"
  rm "$DEPS_TMP/setup.tar"
else
  echo "the chroot on the disk: ${available:-no} GiB of memory free, not 4"
fi
mkdir -p "$root/var/cache/apt/archives"
mount --bind "$DEPS_CACHE" "$root/var/cache/apt/archives"
