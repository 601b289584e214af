#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a GoogleTest program as the user nobody, from /tmp, as a Debian build
# daemon runs tests. Passes when every test passes there and none skips that
# does not skip for root too; this machine gives nobody what the tests need.
# Skips (77) where it cannot be tried: not root, the program out of
# nobody's reach even so, user namespaces refused to nobody, or an
# emulator.
# The program's words come last; an emulator's may stand before them.
set -u
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# The names GoogleTest lists at its end as skipped.
skipped() { printf '%s\n' "$1" | sed -n 's/^\[  SKIPPED \] \([^ ]*\)$/\1/p' | sort; }
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: not root, so this run is an ordinary user's already"
  exit 77
fi
if [ $# -gt 1 ]; then
  echo "skipped: under an emulator: qemu-user runs a thread of its own, and a process of more than one thread cannot enter a user namespace"
  exit 77
fi
bin=$(eval "printf %s \"\${$#}\"")
# After a login the session's login uid is set, and only root may change
# it then; both runs start from where a fresh machine starts, with none.
[ -w "/proc/$$/loginuid" ] && { printf 4294967295 >"/proc/$$/loginuid"; } 2>/dev/null
# A build under a folder closed to others (a clone in a mktemp -d folder,
# say): in a private mount namespace of root's, each such folder on the
# way is covered by an open one that holds just the next folder on the way.
# The staging folder is made and removed out here, where no mount holds it.
if [ -z "${AS_USER_STAGING:-}" ] && ! as_nobody test -x "$bin"; then
  staging=$(mktemp -d)
  AS_USER_STAGING=$staging unshare --mount sh "$0" "$@"
  status=$?
  rm -rf "$staging"
  exit "$status"
fi
if [ -n "${AS_USER_STAGING:-}" ]; then
  mount --make-rprivate /
  staging=$AS_USER_STAGING
  dir=/
  set -f
  IFS=/
  for part in ${bin#/}; do
    if ! as_nobody test -x "$dir"; then
      mkdir "$staging/$part"
      mount --bind "$dir/$part" "$staging/$part"
      mount -t tmpfs -o mode=755 open "$dir"
      mkdir "$dir/$part"
      mount --bind "$staging/$part" "$dir/$part"
    fi
    dir=${dir%/}/$part
  done
  unset IFS
  set +f
fi
if ! as_nobody test -x "$bin"; then
  echo "skipped: the user nobody cannot reach $bin"
  exit 77
fi
if ! why=$(as_nobody unshare --user --map-root-user --mount true 2>&1); then
  echo "skipped: user namespaces are refused to nobody here: $why"
  exit 77
fi
out=$(cd /tmp && as_nobody "$@" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || exit 1
[ -n "$(skipped "$out")" ] || exit 0
as_root=$(skipped "$(cd /tmp && "$@" 2>&1)")
only_nobody=$(skipped "$out" | while read -r name; do
  printf '%s\n' "$as_root" | grep -qxF "$name" || echo "$name"
done)
[ -z "$only_nobody" ] && exit 0
printf 'skipped as nobody only, though user namespaces work here:\n%s\n' "$only_nobody" >&2
exit 1
