#!/bin/sh
# SPDX-License-Identifier: MIT
# Builds the Debian package and checks it: lintian finds no error and no
# warning, it holds the files it should with the control fields it should,
# and installing then removing it in a throwaway root leaves that root as
# it was (as root only; elsewhere that part is skipped with a note).
set -eu
build=$1
version=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
expect() {
  [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1" >&2; exit 1; }
}
(cd "$build" && TMPDIR=$top cpack -G DEB -B "$top/pkg" >/dev/null)
deb=$top/pkg/smalltools_${version}_$(dpkg --print-architecture).deb
# lintian's own scratch files go in our folder, and with it.
TMPDIR=$top lintian --fail-on error,warning "$deb" 2>/dev/null

files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expect "$files" "./usr/bin/intgrow
./usr/bin/userbeacon
./usr/bin/wordgrow
./usr/share/doc/smalltools/changelog.gz
./usr/share/doc/smalltools/copyright
./usr/share/man/man1/intgrow.1.gz
./usr/share/man/man1/userbeacon.1.gz
./usr/share/man/man1/wordgrow.1.gz"
dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= ' ||
  { echo "Depends is not computed from the binaries: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
expect "$(dpkg-deb -f "$deb" Version)" "$version"
dpkg-deb -x "$deb" "$top/x"
for page in intgrow wordgrow userbeacon; do
  expect "$(zcat "$top/x/usr/share/man/man1/$page.1.gz" | grep '^\.Os')" ".Os smalltools $version"
done
expect "$(zcat "$top/x/usr/share/doc/smalltools/changelog.gz" | head -n 1 | cut -d' ' -f1-2)" \
  "smalltools ($version)"

if [ "$(id -u)" -ne 0 ]; then
  echo "note: install and removal not tried: dpkg --root needs root" >&2
  exit 0
fi
root=$top/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status"
state() { (cd "$root" && find . -path ./var -prune -o -print | sort); }
before=$(state)
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" >/dev/null 2>&1 ||
  { echo "dpkg -i failed" >&2; exit 1; }
[ -x "$root/usr/bin/userbeacon" ] || { echo "dpkg -i installed no userbeacon" >&2; exit 1; }
dpkg --root="$root" --log=/dev/null -r smalltools >/dev/null 2>&1 ||
  { echo "dpkg -r failed" >&2; exit 1; }
expect "$(state)" "$before"
expect "$(dpkg --root="$root" -l smalltools 2>/dev/null | grep '^.i' || true)" ""
