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
# shellcheck source=testing/process/time_factor.sh
. "$here/../process/time_factor.sh"
tries=$(scaled 100)
procs_in() { find "$1" -name cgroup.procs -exec cat {} +; }
# Waits, a while, until no process is left in the cgroup $1.
emptied() {
  for _ in $(seq "$tries"); do
    [ -z "$(procs_in "$1")" ] && break
    sleep 0.05
  done
}
left=
for parent in $(boot_cgroup_parents); do
  for dir in "$parent"/smalltools-boot-"${BOOT_TAG:-}"-*; do
    [ -d "$dir" ] || continue
    # The kernel ends a pid namespace's processes after its first one dies.
    emptied "$dir"
    procs=$(procs_in "$dir")
    if [ -n "$procs" ]; then
      left="$left $procs"
      # shellcheck disable=SC2086 # one word each
      kill -KILL $procs 2>/dev/null || true
      emptied "$dir"
    fi
    find "$dir" -depth -type d -exec rmdir {} + 2>/dev/null || true
    [ ! -d "$dir" ] || { echo "cannot remove the cgroup $dir" >&2; exit 1; }
  done
done
if [ -n "$left" ]; then
  echo "processes of a container were still there after $(limit_text $((tries / 20))):$left" >&2
  exit 1
fi
