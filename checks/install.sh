#!/bin/sh
# Installs into a temporary DESTDIR and runs what was installed, then builds
# the Debian package and checks its files and dependencies without
# installing it.
set -eu
build=$1
logged_by=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
DESTDIR=$top/root cmake --install "$build" --prefix /usr >/dev/null
root=$top/root/usr
expect() {
  [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1" >&2; exit 1; }
}
expect "$("$root/bin/intgrow")" "Adding values 1 9 3 1
1, 9, 3, 1"
expect "$("$root/bin/wordgrow")" "first string
second string
third string"
"$logged_by" "$root/bin/userbeacon" | grep -q "userbeacon: We are a daemon, no logged user\|userbeacon: User: " ||
  { echo "no record from the installed userbeacon" >&2; exit 1; }
for page in intgrow wordgrow userbeacon; do
  [ -f "$root/share/man/man1/$page.1" ] || { echo "no manual page $page.1" >&2; exit 1; }
done

(cd "$build" && cpack -G DEB -B "$top/pkg" >/dev/null)
deb=$(ls "$top"/pkg/*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '/$' | sort)
expect "$files" "./usr/bin/intgrow
./usr/bin/userbeacon
./usr/bin/wordgrow
./usr/share/man/man1/intgrow.1
./usr/share/man/man1/userbeacon.1
./usr/share/man/man1/wordgrow.1"
dpkg-deb -f "$deb" Depends | grep -q '^libc6 (>= ' ||
  { echo "Depends is not computed from the binaries: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }
dpkg-deb -f "$deb" Description | grep -q 'userbeacon' ||
  { echo "the package has no description" >&2; exit 1; }
