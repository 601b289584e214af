#!/bin/sh
# SPDX-License-Identifier: MIT
# boot_refused.sh FILE: writes to FILE why this machine boots no container
# of its own tree with boot_container.sh, or nothing when a container of a
# known-good unit boots and powers off, and says which. Only what the
# machine refuses is a reason: not root, no systemd-nspawn, a chroot, the
# namespaces or cgroups refused. Where none of those holds and the boot
# still fails, the fault is ours: FILE then says "broken: " and why, the
# rows fail, and so does this.
set -eu
file=$1
here=$(dirname "$0")
why() {
  printf '%s\n' "$1" >"$file"
  echo "refused here: $1"
  exit 0
}
[ "$(id -u)" = 0 ] || why "booting a container needs root"
command -v systemd-nspawn >/dev/null || why "systemd-nspawn is not installed (Debian's systemd-container)"
mountpoint -q / || why "/ is no mount point (a chroot): systemd-nspawn boots no tree of it"
if ! says=$(unshare --pid --fork --kill-child --mount --mount-proc true 2>&1); then
  why "the namespaces a container needs are refused here: $says"
fi
# shellcheck source=testing/containers/boot_cgroups.sh
. "$here/boot_cgroups.sh"
parents=$(boot_cgroup_parents)
[ -n "$parents" ] || why "no cgroup hierarchy is mounted for a container"
for dir in $parents; do
  if ! says=$(mkdir "$dir/smalltools-probe-$$" 2>&1); then
    why "a cgroup of our own is refused here: $says"
  fi
  rmdir "$dir/smalltools-probe-$$"
done

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$top/units" "$top/out"
printf '[Unit]\nWants=probe.service\n' >"$top/units/row.target"
printf '[Service]\nType=oneshot\nExecStart=/bin/touch /var/row-out/booted\nExecStartPost=/bin/systemctl poweroff --no-block\n' \
  >"$top/units/probe.service"
# shellcheck source=testing/process/time_factor.sh
. "$here/../process/time_factor.sh"
limit=$(scaled 30)
status=0
BOOT_LIMIT=$limit sh "$here/boot_container.sh" "$top/units" "$top/out" || status=$?
if [ ! -e "$top/out/booted" ]; then
  if [ "$status" = 124 ]; then
    broken="the container of a known-good unit did not power off within $(limit_text "$limit")"
  else
    last=$(grep -v '^[[:space:]]*$' "$top/out/console" 2>/dev/null | tail -n 1)
    broken="systemd-nspawn booted no container of a known-good unit (status $status): $last"
  fi
  printf 'broken: %s\n' "$broken" >"$file"
  echo "$broken" >&2
  exit 1
fi
: >"$file"
echo "containers of this machine's tree boot here"
