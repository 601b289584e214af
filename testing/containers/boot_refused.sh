#!/bin/sh
# SPDX-License-Identifier: MIT
# boot_refused.sh FILE: writes to FILE why this machine boots no container
# of its own tree with boot_container.sh, or nothing when a container of a
# known-good unit boots and powers off, and says which.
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
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$top/units" "$top/out"
printf '[Unit]\nWants=probe.service\n' >"$top/units/row.target"
printf '[Service]\nType=oneshot\nExecStart=/bin/touch /var/row-out/booted\nExecStartPost=/bin/systemctl poweroff --no-block\n' \
  >"$top/units/probe.service"
status=0
BOOT_LIMIT=30 sh "$here/boot_container.sh" "$top/units" "$top/out" || status=$?
if [ ! -e "$top/out/booted" ]; then
  last=$(grep -v '^[[:space:]]*$' "$top/out/console" 2>/dev/null | tail -n 1)
  why "systemd-nspawn booted no container of this machine's tree (status $status): $last"
fi
: >"$file"
echo "containers of this machine's tree boot here"
