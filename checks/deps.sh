#!/bin/sh
# SPDX-License-Identifier: MIT
# The commands that scripts/deps prints to a user who is not root, run as
# root in a fresh bookworm made by mmdebstrap (minbase: no build packages,
# no i386, and, as a stock install, no policy-rc.d nor a start-stop-daemon
# that starts nothing) with the packages of the whole test command: deps_chroot.sh,
# its customize hook, says what must hold. The chroot lies in this check's
# folder in TMPDIR, on a tmpfs there, its mounts in mmdebstrap's own
# namespace; the second word is the folder that keeps the downloaded .debs
# between runs, mmdebstrap's own among them.
set -eu
src=$1
cache=$2
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: the chroot and root in it need root"
  exit 77
fi
command -v mmdebstrap >/dev/null || { echo "mmdebstrap is not installed" >&2; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
maker=
# Killed, it stops mmdebstrap, which removes its chroot, and then its own
# folder; mmdebstrap's hang-up to its process group must not cut that short.
finish() {
  trap '' INT TERM HUP
  [ -z "$maker" ] || { kill "$maker" 2>/dev/null; wait "$maker" || true; }
  rm -rf "$top"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
mkdir -p "$cache"
bash "$src/scripts/packages" all >"$top/packages"
DEPS_SCRIPT=$src/scripts/deps DEPS_PACKAGES=$top/packages DEPS_CACHE=$(cd "$cache" && pwd)
DEPS_SETUP=$here/deps_setup.sh DEPS_CHROOT=$here/deps_chroot.sh DEPS_TMP=$top
export DEPS_SCRIPT DEPS_PACKAGES DEPS_CACHE DEPS_SETUP DEPS_CHROOT DEPS_TMP
# deps_setup.sh puts the chroot on a tmpfs and the kept .debs at its apt
# cache, which mmdebstrap then neither unlinks after its essential step nor
# empties at its cleanup. The essential hook answers man-db's question
# before man-db is installed: it builds no index of the manual pages at
# each install's trigger, where a stock install does, and the check reads
# none; its timer is enabled all the same, which the check looks at.
# shellcheck disable=SC2016 # the hook's shell expands it
TMPDIR=$top mmdebstrap --quiet --mode=unshare --variant=minbase --format=null \
  --skip=chroot/policy-rc.d --skip=chroot/start-stop-daemon \
  --skip=essential/unlink --skip=cleanup/apt/cache \
  --setup-hook='sh "$DEPS_SETUP" "$1"' \
  --essential-hook='echo "man-db man-db/auto-update boolean false" | chroot "$1" debconf-set-selections' \
  --customize-hook='sh "$DEPS_CHROOT" "$1"' \
  bookworm /dev/null "deb http://deb.debian.org/debian bookworm main" &
maker=$!
status=0
wait "$maker" || status=$?
maker=
[ "$status" -eq 0 ] || { echo "the chroot's run failed (mmdebstrap exited $status)" >&2; exit 1; }
if grep -F /mmdebstrap. /proc/self/mountinfo >&2; then
  echo "mounts of the chroot are left here" >&2
  exit 1
fi
left=$(find "$top" -mindepth 1 -maxdepth 1 ! -name packages)
[ -z "$left" ] || { echo "mmdebstrap left: $left" >&2; exit 1; }
