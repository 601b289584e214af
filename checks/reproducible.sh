#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when two copies of the tree as it stands, built in two folders,
# give the same programs, byte for byte, and the same release tarball
# (package_source), packed a second apart. One copy lies on the build's own
# disk, a git work tree that also holds an untracked file and one that
# .git/info/exclude names, and root builds and packs it; the other lies on
# a tmpfs of the check's own, without git, its files with other times and
# the modes a umask of 077 gives, and another user (tester, else nobody)
# builds and packs it, with a set-group-id TMPDIR, whose folders made in it
# are set-group-id too. Not root, or where no tmpfs can be mounted,
# it compares what it can and then skips (77), saying what it left out;
# where the copies' folders hold a ':', which GNU make cannot take, it
# skips at once.
# The Debian package's own reproducibility is check.package's.
set -eu
# Two independent builds: neither may take a stored object, from a
# launcher that the environment names or a ccache in PATH.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
src=$1
bin=$2
private_mounts=$3
here=$(cd "$(dirname "$0")" && pwd)
# Root mounts the tmpfs in a mount namespace of its own, so that the mount
# ends with the check however the check ends, and its processes with it.
if [ "$(id -u)" -eq 0 ] && [ -z "${reproducible_mounts:-}" ] && "$private_mounts" true 2>/dev/null; then
  reproducible_mounts=own exec unshare --pid --fork --kill-child "$private_mounts" sh "$0" "$@"
fi
top=$(mktemp -d)
# On the build's disk: in its tmp/, the tests' TMPDIR, which the tests'
# fixtures empty, so that not even a killed run leaves it.
disk=$(mktemp -d "$bin/tmp/reproducible.XXXXXX")
trap 'umount "$top/tmpfs" 2>/dev/null || true; rm -rf "$top" "$disk"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$top/tmpfs"
skip=
user=
if [ "$(id -u)" -ne 0 ]; then
  skip="not root: $(id -un) packed both copies, neither on a tmpfs of the check's own"
else
  user=tester
  id -u "$user" >/dev/null 2>&1 || user=nobody
  if [ "${reproducible_mounts:-}" = own ] && mount -t tmpfs -o mode=755 tmpfs "$top/tmpfs"; then
    [ "$(stat -f -c %T "$top/tmpfs")" = tmpfs ] || { echo "$top/tmpfs is no tmpfs" >&2; exit 1; }
  else
    skip="no tmpfs could be mounted here: both copies on $(stat -f -c %T "$top")"
  fi
fi
# The copies build with CMake's Makefile generator: GNU make takes no
# ':' in a file's path, and nothing else here can stand in for it.
case $disk$top in
  *:*) echo "skipped: the copies' folders ($disk, $top) hold a ':', which GNU make cannot take"
    exit 77 ;;
esac

one=$disk/one
sh "$here/copy_tree.sh" "$src" "$one"
# git's list there is the copied files, not what else lies in the folder.
(cd "$one" && git -c init.defaultBranch=main init -q && git add -Af . &&
  echo notes >notes.txt && echo secret >secret.txt && echo secret.txt >>.git/info/exclude)
second=$top/tmpfs/second-tree
sh "$here/copy_tree.sh" "$src" "$second"
# Neither the files' times nor their modes beyond the execute bit may show.
find "$second" -exec touch -h -d '2001-02-03 04:05:06' {} +
chmod -R go-rwx "$second"
mkdir "$top/tmpfs/tmp"
chmod g+s "$top/tmpfs/tmp"
[ -z "$user" ] || chown -R "$(id -u "$user"):$(id -g "$user")" "$second" "$top/tmpfs/tmp"
# Runs its words as the other user, at home in the second copy, where that
# user can reach it (open_way.sh).
other() {
  set -- env HOME="$second" TMPDIR="$top/tmpfs/tmp" "$@"
  [ -z "$user" ] || set -- sh "$src/testing/namespaces/open_way.sh" "$private_mounts" "$user" \
    "$second" "$top/tmpfs/tmp" -- setpriv --reuid="$(id -u "$user")" --regid="$(id -g "$user")" \
    --clear-groups "$@"
  "$@"
}

cmake -S "$one" -B "$one/out" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$one/out" -j "$(nproc)" >/dev/null
other cmake -S "$second" -B "$second/out" -DBUILD_TESTING=OFF >/dev/null
other cmake --build "$second/out" -j "$(nproc)" >/dev/null
for prog in intgrow/intgrow wordgrow/wordgrow userbeacon/userbeacon; do
  cmp "$one/out/$prog" "$second/out/$prog"
done

tarball=smalltools-$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$one/out/CMakeCache.txt").tar.xz
cmake --build "$one/out" --target package_source >/dev/null
# A second later, the time of the run must not show in the tarball; nor
# may the umask, or options for tar and xz in the environment.
sleep 1
other env XZ_OPT=-9e TAR_OPTIONS=--format=posix \
  sh -c 'umask 077 && exec cmake --build "$1" --target package_source' sh "$second/out" >/dev/null
if ! cmp "$one/out/$tarball" "$second/out/$tarball"; then
  tar -tvJf "$one/out/$tarball" >"$top/one.list"
  tar -tvJf "$second/out/$tarball" >"$top/second.list"
  diff "$top/one.list" "$top/second.list" >&2 || true
  exit 1
fi
if [ -n "$skip" ]; then
  echo "skipped: $skip (it compared what it could)"
  exit 77
fi
