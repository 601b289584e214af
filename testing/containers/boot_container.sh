#!/bin/sh
# SPDX-License-Identifier: MIT
# boot_container.sh UNITS OUT [SYSTEMD-NSPAWN-OPTION...]
# Boots the machine's own tree in a container, systemd its first process,
# into row.target of the unit folder UNITS, bound over /etc/systemd/system.
# OUT is bound read-write at /var/row-out; the console goes to OUT/console.
# The root is an empty tmpfs with the machine's /usr and /etc bound read-only
# (--volatile=yes), so what the container writes dies with it. Its login uid
# is unset where this machine allows, as at a boot.
# The container ends with this script, even when only the script is killed:
# the kernel kills unshare when the script dies, and the first process of
# unshare's pid namespace when unshare dies, and with it every process of
# the namespace, the container's included. Its /run is its own; its cgroups
# are in one of ours, which the script removes (boot_gone.sh after a kill).
# BOOT_TAG, when set, goes into the cgroup's name, so that boot_gone.sh
# with the same tag takes only the containers of one run of the tests.
# PRIVATE_MOUNTS names the program private_mounts (testing/namespaces),
# which makes the container's mount namespace.
# BOOT_LIMIT is how long it may run, in seconds: by default a minute times
# the factor of the tests' time limits.
# Exits with systemd-nspawn's status: 0 once the container has powered off;
# timeout's 124, saying so, once it ran out of its time.
# systemd-nspawn splits a bind at colons and reads backslash escapes: a
# path in a bind option goes in escaped, as nspawn_path prints it.
set -eu
units=$1
out=$2
shift 2
nspawn_path() { printf '%s' "$1" | sed 's/[\\:]/\\&/g'; }
here=$(dirname "$0")
name=smalltools-boot-${BOOT_TAG:-}-$$
# shellcheck source=testing/process/time_factor.sh
. "$here/../process/time_factor.sh"
limit=${BOOT_LIMIT:-$(scaled 60)}
grace=$(scaled 5)
tries=$(scaled 40)
# shellcheck source=testing/containers/boot_cgroups.sh
. "$here/boot_cgroups.sh"

parents=$(boot_cgroup_parents)
child=
# Ends the container, if it still runs, and removes its cgroups once the
# kernel has emptied them.
leave() {
  [ -z "$child" ] || { kill -KILL "$child" 2>/dev/null; wait "$child" 2>/dev/null || true; }
  for dir in $parents; do
    echo $$ >"$dir/cgroup.procs" 2>/dev/null || true
    for _ in $(seq "$tries"); do
      [ -d "$dir/$name" ] || break
      find "$dir/$name" -depth -type d -exec rmdir {} + 2>/dev/null || sleep 0.05
    done
  done
  return 0
}
trap leave EXIT
trap 'exit 1' INT TERM HUP
for dir in $parents; do
  mkdir "$dir/$name"
  echo $$ >"$dir/$name/cgroup.procs"
done
echo 4294967295 >/proc/self/loginuid 2>/dev/null || true

# In the background, so that a signal to this script ends the container at
# once: the shell runs a trap only once its foreground command has ended.
setpriv --pdeathsig KILL unshare --pid --fork --kill-child "${PRIVATE_MOUNTS:?}" sh -c '
  mount -t proc proc /proc && mount -t tmpfs -o mode=755 tmpfs /run
  exec "$@"' boot timeout -k "$grace" "$limit" \
  systemd-nspawn -q -D / --volatile=yes --register=no --keep-unit -M "$name" \
  --console=pipe --bind-ro=/etc --bind-ro="$(nspawn_path "$units")":/etc/systemd/system \
  --bind="$(nspawn_path "$out")":/var/row-out "$@" \
  -b systemd.firstboot=off systemd.unit=row.target </dev/null >"$out/console" 2>&1 &
child=$!
status=0
wait "$child" || status=$?
child=
[ "$status" != 124 ] || echo "the container did not power off within $(limit_text "$limit")" >&2
exit "$status"
