#!/bin/sh
# SPDX-License-Identifier: MIT
# The line that scripts/deps prints to a user who is not root, run by
# that user through sudo in a fresh Debian of the release that this
# machine runs, from its own apt sources (deps_sources.sh), made by
# mmdebstrap (minbase and sudo: no build packages, no i386, and, as a
# stock install, no policy-rc.d nor a start-stop-daemon that starts
# nothing) with the packages of the whole test command: deps_chroot.sh, its customize hook, says what must hold.
# It skips where the archive cannot be reached. The check runs in a mount
# namespace of its own whose mounts are all private: what it and
# mmdebstrap mount is seen nowhere else and ends with its last process,
# whatever ends it, a SIGKILL included. The chroot lies in this check's
# folder in TMPDIR, on a tmpfs there; the second word is the folder that
# keeps the downloaded .debs between runs, mmdebstrap's own among them.
set -eu
src=$1
cache=$2
private_mounts=$3
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the chroot and root in it need root"
  exit 77
fi
command -v mmdebstrap >/dev/null || { echo "mmdebstrap is not installed" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
fail() { printf '%s\n' "$*" >&2; exit 1; }
# Started outside, it runs again in the namespace of its own, which knows
# itself by the namespace it was started from.
namespace=$(readlink /proc/self/ns/mnt)
if [ "${DEPS_OUTER_NAMESPACE:-$namespace}" = "$namespace" ]; then
  DEPS_OUTER_NAMESPACE=$namespace
  export DEPS_OUTER_NAMESPACE
  exec unshare --pid --fork --kill-child "$private_mounts" sh "$here/deps.sh" "$@"
fi
shared=$(findmnt -rn -o TARGET,PROPAGATION | awk '$2 ~ /shared/ { printf " %s", $1 }')
[ -z "$shared" ] || fail "shared mounts in the check's own namespace:$shared"
top=$(mktemp -d)
maker=
mounted=
# Killed, it stops mmdebstrap, which removes its chroot, and then its own
# folder; mmdebstrap's hang-up to its process group must not cut that short.
finish() {
  trap '' INT TERM HUP
  [ -z "$maker" ] || { kill "$maker" 2>/dev/null; wait "$maker" || true; }
  [ -z "$mounted" ] || umount -l "$top"
  rm -rf "$top"
}
trap finish EXIT
# dash skips the EXIT trap when a second signal's trap exits the shell
# again (timeout signals the command and then its group): ignored first.
trap 'trap "" INT TERM HUP; exit 1' INT TERM HUP
# The chroot on a tmpfs (about 1.8 GB at the end, in memory while the check
# runs) spares the disk the writes and syncs of the unpack and mmdebstrap's
# file-by-file removal of the chroot; only where the memory free for it is
# twice that (4 GiB): else the chroot stays on the disk, and the check says
# so. What dpkg and apt do in the chroot is the same on any file system.
available=$(awk '$1 == "MemAvailable:" { print int($2 / 1048576) }' /proc/meminfo)
if [ "${available:-0}" -ge 4 ]; then
  mount -t tmpfs -o size=6g,mode=700 deps-chroot "$top"
  mounted=1
else
  echo "the chroot on the disk: ${available:-no} GiB of memory free, not 4"
fi
mkdir -p "$cache"
sh "$here/deps_sources.sh" >"$top/sources.list"
echo "the chroot's apt sources:"
cat "$top/sources.list"
# Each entry's InRelease, fetched as apt fetches, its words untranslated:
# a failure to resolve or connect skips with them, any other fails.
mkdir "$top/probe"
while read -r _ uri suite _; do
  got="${uri%/}/dists/$suite/InRelease"
  if ! LC_ALL=C /usr/lib/apt/apt-helper -o APT::Sandbox::User=root -o Acquire::Retries=1 \
    download-file "$got" "$top/probe/InRelease" </dev/null >"$top/probe/log" 2>&1; then
    why=$(sed -n 's/^E: Failed to fetch [^ ]*  *//p' "$top/probe/log" | head -n 1)
    if printf '%s\n' "$why" | grep -qiE 'resolv|connect|unreachable|timed out'; then
      echo "skipped: the archive cannot be reached: $got: $why"
      exit 77
    fi
    cat "$top/probe/log" >&2
    fail "the archive did not give $got"
  fi
done <"$top/sources.list"
rm -r "$top/probe"
bash "$src/scripts/packages" all >"$top/packages"
# shellcheck disable=SC1091 # the machine's own
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
DEPS_SCRIPT=$src/scripts/deps DEPS_PACKAGES=$top/packages DEPS_CACHE=$(cd "$cache" && pwd)
DEPS_CHROOT=$here/deps_chroot.sh
export DEPS_SCRIPT DEPS_PACKAGES DEPS_CACHE DEPS_CHROOT
# The setup hook binds the kept .debs onto the chroot's apt cache, before
# mmdebstrap's own download of the minbase packages, which then finds them
# there; mmdebstrap neither unlinks them after its essential step nor
# empties the cache at its cleanup, and deps_chroot.sh unmounts it before
# that cleanup. The essential hook answers man-db's question before
# man-db is installed: it builds no index of the manual pages at each
# install's trigger, where a stock install does, and the check reads none;
# its timer is enabled all the same, which the check looks at.
# shellcheck disable=SC2016 # the hooks' shell expands them
# sudo is there, as for the user whom scripts/deps tells to use it.
TMPDIR=$top mmdebstrap --quiet --mode=unshare --variant=minbase --format=null --include=sudo \
  --skip=chroot/policy-rc.d --skip=chroot/start-stop-daemon \
  --skip=essential/unlink --skip=cleanup/apt/cache \
  --setup-hook='mkdir -p "$1/var/cache/apt/archives" && mount --bind "$DEPS_CACHE" "$1/var/cache/apt/archives"' \
  --essential-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
  --customize-hook='sh "$DEPS_CHROOT" "$1"' \
  "$codename" /dev/null "$top/sources.list" &
maker=$!
status=0
wait "$maker" || status=$?
maker=
[ "$status" -eq 0 ] || fail "the chroot's run failed (mmdebstrap exited $status)"
left=$(find "$top" -mindepth 1 -maxdepth 1 ! -name packages ! -name sources.list)
[ -z "$left" ] || fail "mmdebstrap left: $left"
