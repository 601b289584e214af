#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package from two copies of the tree in two folders, as
# dpkg-buildpackage builds it (its tests left out: the suite runs them),
# beside the orig tarball that scripts/orig makes from the release target,
# and checks it: the two give the same .deb byte for byte; lintian
# --pedantic finds no error and no warning; it holds the files it should,
# with the version of the project and a Debian revision, and a Depends
# computed from the programs; and installing then removing it in a
# throwaway root leaves that root as it was (as root of a user namespace
# when not root, made by in_user_namespace, the third word). debian/ is as
# wrap-and-sort -ast leaves it.
set -eu
# Two independent builds: neither may take a stored object, from a
# launcher that the environment names or a ccache in PATH.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1
# shellcheck source=checks/lintian_policy.sh
. "$(dirname "$0")/lintian_policy.sh"
src=$1
version=$2
userns=$3
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
expect() {
  [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1" >&2; exit 1; }
}
arch=$(dpkg --print-architecture)
# One version: debian/changelog's, less its Debian revision, is the project's.
debian_version=$(cd "$src" && dpkg-parsechangelog -S Version)
expect "${debian_version%-*}" "$version"
unsorted=$(cd "$src" && wrap-and-sort -ast --dry-run)
[ -z "$unsorted" ] || { printf 'wrap-and-sort -ast would change:\n%s\n' "$unsorted" >&2; exit 1; }
for tree in one second-tree; do
  sh "$here/copy_tree.sh" "$src" "$top/$tree/smalltools"
  sh "$src/scripts/orig" "$top/$tree/smalltools" >/dev/null
  (cd "$top/$tree/smalltools" && TMPDIR=$top DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
    dpkg-buildpackage -us -uc >"$top/$tree/build.log" 2>&1) ||
    { tail -n 30 "$top/$tree/build.log" >&2; exit 1; }
done
deb=$top/one/smalltools_${debian_version}_$arch.deb
cmp "$deb" "$top/second-tree/smalltools_${debian_version}_$arch.deb"
cmp "$top/one/smalltools-dbgsym_${debian_version}_$arch.deb" \
  "$top/second-tree/smalltools-dbgsym_${debian_version}_$arch.deb"
# lintian's own scratch files go in our folder, and with it; a lintian
# older than Debian 13's is not asked of the Standards-Version (lintian_policy.sh).
changes=$top/one/smalltools_${debian_version}_$arch.changes
policy=$(TMPDIR=$top lintian_policy_args "$changes")
# shellcheck disable=SC2086 # $policy is no option or one of two words
TMPDIR=$top lintian --pedantic --fail-on error,warning $policy "$changes"

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expect "$files" "./usr/bin/intgrow
./usr/bin/userbeacon
./usr/bin/wordgrow
./usr/share/doc/smalltools/changelog.Debian.gz
./usr/share/doc/smalltools/copyright
./usr/share/lintian/overrides/smalltools
./usr/share/man/man1/intgrow.1.gz
./usr/share/man/man1/userbeacon.1.gz
./usr/share/man/man1/wordgrow.1.gz"
dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= ' ||
  { echo "Depends is not computed from the binaries: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
expect "$(dpkg-deb -f "$deb" Version)" "$debian_version"
dpkg-deb -x "$deb" "$top/x"
for page in intgrow wordgrow userbeacon; do
  expect "$(zcat "$top/x/usr/share/man/man1/$page.1.gz" | grep '^\.Os')" ".Os smalltools $version"
done

root=$top/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
state() { (cd "$root" && find . -path ./var -prune -o -print | sort); }
# Runs its words as root, or as root of a user namespace of its own.
as_root() { "$@"; }
if [ "$(id -u)" -ne 0 ]; then
  status=0
  why=$("$userns" --required true 2>&1) || status=$?
  case $status in
    0) ;;
    77)
      echo "note: install and removal not tried: not root, and no user namespace here: $why" >&2
      exit 0
      ;;
    *) echo "$why" >&2; exit 1 ;;
  esac
  # With root's PATH there, as dpkg asks of root: it needs ldconfig and
  # start-stop-daemon, which a user's PATH leaves out.
  as_root() { "$userns" --required env PATH="/usr/local/sbin:/usr/sbin:/sbin:$PATH" "$@"; }
fi
before=$(state)
as_root dpkg --root="$root" --log=/dev/null --force-depends --force-not-root -i "$deb" \
  >"$top/dpkg.log" 2>&1 || { cat "$top/dpkg.log" >&2; echo "dpkg -i failed" >&2; exit 1; }
[ -x "$root/usr/bin/userbeacon" ] || { echo "dpkg -i installed no userbeacon" >&2; exit 1; }
as_root dpkg --root="$root" --log=/dev/null --force-not-root -r smalltools \
  >"$top/dpkg.log" 2>&1 || { cat "$top/dpkg.log" >&2; echo "dpkg -r failed" >&2; exit 1; }
expect "$(state)" "$before"
expect "$(dpkg --root="$root" -l smalltools 2>/dev/null | grep '^.i' || true)" ""
