# SPDX-License-Identifier: MIT
# Sourced: boot_cgroup_parents prints the folder of this process's cgroup in
# each hierarchy systemd-nspawn makes a container's cgroups in: the unified
# one, and the named systemd one of a hybrid machine.
boot_cgroup_parents() {
  while IFS=: read -r _ controllers path; do
    case $controllers in
      '') mount=$(findmnt -n -t cgroup2 -o TARGET | head -n 1) ;;
      name=systemd) mount=$(findmnt -n -t cgroup -O name=systemd -o TARGET | head -n 1) ;;
      *) continue ;;
    esac
    path=${path%/}
    [ -n "$mount" ] && [ -d "$mount$path" ] && echo "${mount%/}$path"
  done </proc/self/cgroup
  return 0
}
