#!/bin/sh
# SPDX-License-Identifier: MIT
# What boot_container.sh leaves when it is killed: its cgroups, emptied by
# the kernel as the container's pid namespace ends, are removed. Fails,
# killing them, if any process of a container is left. Only the containers
# started with this BOOT_TAG.
set -eu
here=$(dirname "$0")
# shellcheck source=testing/containers/boot_cgroups.sh
. "$here/boot_cgroups.sh"
left=
for parent in $(boot_cgroup_parents); do
  for dir in "$parent"/smalltools-boot-"${BOOT_TAG:-}"-*; do
    [ -d "$dir" ] || continue
    # The kernel ends a pid namespace's processes after its first one dies.
    for _ in $(seq 100); do
      [ -z "$(find "$dir" -name cgroup.procs -exec cat {} +)" ] && break
      sleep 0.05
    done
    procs=$(find "$dir" -name cgroup.procs -exec cat {} +)
    if [ -n "$procs" ]; then
      left="$left $procs"
      # shellcheck disable=SC2086 # one word each
      kill -KILL $procs 2>/dev/null || true
      sleep 0.2
    fi
    find "$dir" -depth -type d -exec rmdir {} + 2>/dev/null || true
    [ ! -d "$dir" ] || { echo "cannot remove the cgroup $dir" >&2; exit 1; }
  done
done
if [ -n "$left" ]; then
  echo "processes of a container were left:$left" >&2
  exit 1
fi
