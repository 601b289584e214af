#!/bin/sh
# SPDX-License-Identifier: MIT
# Installs into a temporary DESTDIR and runs what was installed. With the
# word userbeacon it runs only the installed userbeacon, in a private /dev,
# and skips (77) where this machine refuses the namespaces for one.
set -eu
build=$1
logged_by=$2
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
DESTDIR=$top/root cmake --install "$build" --prefix /usr >/dev/null
root=$top/root/usr
expect() {
  [ "$1" = "$2" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$2" "$1" >&2; exit 1; }
}
if [ "${3:-}" = userbeacon ]; then
  if ! shown=$("$logged_by" "$root/bin/userbeacon" 2>&1); then
    case $shown in *"refused here"*) echo "skipped: $shown"; exit 77 ;; esac
    echo "the installed userbeacon failed: $shown" >&2
    exit 1
  fi
  echo "$shown" | grep -q "userbeacon: We are a daemon, no logged user\|userbeacon: User: " ||
    { echo "no record from the installed userbeacon: $shown" >&2; exit 1; }
  exit 0
fi
# What each program prints, and that it ends with status 0.
runs() {
  status=0
  out=$("$root/bin/$1") || status=$?
  [ "$status" -eq 0 ] || { echo "the installed $1 exited $status" >&2; exit 1; }
  expect "$out" "$2"
}
runs intgrow "Adding values 1 9 3 1
1, 9, 3, 1"
runs wordgrow "first string
second string
third string"
for page in intgrow wordgrow userbeacon; do
  [ -f "$root/share/man/man1/$page.1.gz" ] || { echo "no manual page $page.1.gz" >&2; exit 1; }
done
