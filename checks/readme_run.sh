#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's run command, scripts/run, in a fresh copy of the tree as it
# stands (with git or from a tarball): it must exit 0 and show each
# program's output and userbeacon's record. As root it runs twice, as root
# and as the user nobody; as any other user, as that user. Skips (77)
# where the copy's folder holds a ':', which GNU make cannot take, and
# where the bed refuses a run what userbeacon's record needs, with the
# reason scripts/run gave (the other run is checked all the same).
set -eu
src=$1
private_mounts=$2
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
expected='$ intgrow
Adding values 1 9 3 1
1, 9, 3, 1
(exit status 0)
$ wordgrow
first string
second string
third string
(exit status 0)
$ userbeacon
(exit status: exit 0; process PID: exit 0; process PID: exit 0)
logged by process PID: <27>TIME userbeacon: RECORD
$ userbeacon   # with systemd-journald
(exit status: exit 0; process PID: exit 0; process PID: exit 0)
in the journal: TIME HOST userbeacon[PID]: RECORD'
# The pids, the time stamps, the host name, and which of the two records
# the login uid gives.
time='[A-Z][a-z][a-z] [ 0-9][0-9] [0-9][0-9]:[0-9][0-9]:[0-9][0-9]'
normal() {
  sed -e 's/process [0-9]*/process PID/g' -e "s/<27>$time/<27>TIME/" \
    -e "s/^in the journal: $time [^ ]* userbeacon\[[0-9]*\]/in the journal: TIME HOST userbeacon[PID]/" \
    -e 's/userbeacon\(\[PID\]\)*: \(We are a daemon, no logged user\|User: [^ ]*\)$/userbeacon\1: RECORD/'
}
# A run in a copy of its own, with a TMPDIR of its own; nobody's where it
# can reach them (open_way.sh).
try() {
  who=$1
  shift
  sh "$here/copy_tree.sh" "$src" "$top/$who"
  mkdir "$top/$who.tmp"
  # Only root hands the copy to nobody; any other user runs in their own.
  if [ "$who" = nobody ]; then
    chown -R 65534:65534 "$top/$who" "$top/$who.tmp"
    set -- sh "$src/testing/namespaces/open_way.sh" "$private_mounts" nobody \
      "$top/$who" "$top/$who.tmp" -- "$@"
  fi
  if ! out=$("$@" env HOME="$top/$who" TMPDIR="$top/$who.tmp" "$top/$who/scripts/run" 2>&1); then
    # A bed that refuses the run's namespaces (a user namespace in a
    # chroot, say) shows no record: that run is skipped, with its reason.
    refused=$(printf '%s\n' "$out" | grep -m1 'refused here' || true)
    if [ -n "$refused" ]; then
      skipped="${skipped:+$skipped; }scripts/run as $who: $refused"
      return
    fi
    printf 'scripts/run as %s failed:\n%s\n' "$who" "$out" >&2
    exit 1
  fi
  got=$(printf '%s\n' "$out" | normal)
  # journald refused by the bed (no cgroup file system in a chroot, say):
  # that run is skipped with logged_by's reason, and the rest compared.
  if printf '%s\n' "$out" | grep -q '^(not shown: '; then
    skipped="${skipped:+$skipped; }scripts/run as $who, with systemd-journald: $(printf '%s\n' "$out" | sed -n 's/^logged_by: //p' | head -n 1)"
    got=$(printf '%s\n' "$got" | sed '/# with systemd-journald$/q')
    want=$(printf '%s\n' "$expected" | sed '/# with systemd-journald$/q')
  else
    want=$expected
  fi
  [ "$got" = "$want" ] ||
    { printf 'scripts/run as %s printed:\n%s\nexpected:\n%s\n' "$who" "$out" "$want" >&2; exit 1; }
}
# scripts/run builds with GNU make, which takes no ':' in a file's path.
case $top in
  *:*) echo "skipped: the copy's folder $top holds a ':', which GNU make cannot take"; exit 77 ;;
esac
skipped=
if [ "$(id -u)" -ne 0 ]; then
  try "$(id -un)"
else
  try root
  # nobody's compiler cache, where the environment names one, is its own,
  # in the HOME it is given: root's CCACHE_DIR is none that nobody writes.
  try nobody setpriv --reuid=65534 --regid=65534 --clear-groups env -u CCACHE_DIR
fi
[ -z "$skipped" ] || { echo "skipped: $skipped"; exit 77; }
