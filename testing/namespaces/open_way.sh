#!/bin/sh
# SPDX-License-Identifier: MIT
# open_way.sh PRIVATE_MOUNTS USER PATH... -- COMMAND [WORD...]
# Runs the command, as the caller (root), where USER can reach every PATH.
# Where a folder on the way is closed to USER (a clone in a mktemp -d
# folder, a TMPDIR of mode 700), the command runs in a mount namespace of
# its own (PRIVATE_MOUNTS, the program), where each such folder is covered
# by an open tmpfs that holds just the next parts of the ways through it,
# bound back in: nothing else of it shows there, and nothing changes
# outside. Fails where USER cannot reach a PATH even so. No PATH may hold
# a newline.
set -eu
private_mounts=$1
user=$2
uid=$(id -u "$user")
gid=$(id -g "$user")
as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups "$@"; }
nl='
'
# The paths, one to a line, and the number of words before the command.
paths=
words=0
for word in "$@"; do
  words=$((words + 1))
  [ "$words" -gt 2 ] || continue
  [ "$word" != -- ] || break
  [ -e "$word" ] || { echo "open_way: no such file or folder: $word" >&2; exit 1; }
  paths=$paths$word$nl
done
if [ "$word" != -- ] || [ "$words" -ge $# ]; then
  echo "usage: open_way.sh PRIVATE_MOUNTS USER PATH... -- COMMAND..." >&2
  exit 2
fi
# Whether USER can reach every path: every folder above it open to them.
reached() {
  printf '%s' "$paths" | while IFS= read -r path; do
    as_user test -e "$path" || return 1
  done
}
if ! reached && [ -z "${OPEN_WAY_INSIDE:-}" ]; then
  OPEN_WAY_INSIDE=1 exec "$private_mounts" sh "$0" "$@"
fi

# The part of path $2 right under folder $1, where $2 lies below it.
next_part() {
  case $2 in
    "${1%/}"/*) rest=${2#"${1%/}"/}; printf '%s\n' "${rest%%/*}" ;;
  esac
}
# Puts the thing open on descriptor $1 back at $2 under the cover, with
# what is mounted below it: a folder onto a new folder, a file onto a new
# file.
bind_back() {
  if [ -d "/proc/self/fd/$1" ]; then mkdir "$2"; else : >"$2"; fi
  mount --no-canonicalize --rbind "/proc/self/fd/$1" "$2"
}
# Covers the closed folder $1: the next part of every way through it is
# held open on a descriptor (3 to 9) while the folder is covered, then
# bound back in from there.
cover() {
  ways=$(printf '%s' "$paths" | while IFS= read -r path; do next_part "$1" "$path"; done |
    sort -u)
  IFS=$nl
  fd=3
  for way in $ways; do
    [ "$fd" -le 9 ] || { echo "open_way: more than 7 ways through $1" >&2; exit 1; }
    eval "exec $fd<\"\$1/\$way\"" || exit 1
    fd=$((fd + 1))
  done
  # Called where set -e does not hold: each step stops it itself.
  mount -t tmpfs -o mode=755 open_way "$1" || { echo "open_way: cannot cover $1" >&2; exit 1; }
  fd=3
  for way in $ways; do
    bind_back "$fd" "$1/$way" || { echo "open_way: cannot bind $1/$way back" >&2; exit 1; }
    eval "exec $fd<&-"
    fd=$((fd + 1))
  done
  IFS=/
}
if [ -n "${OPEN_WAY_INSIDE:-}" ]; then
  unset OPEN_WAY_INSIDE
  set -f
  IFS=$nl
  for path in $paths; do
    dir=/
    IFS=/
    for part in ${path#/}; do
      as_user test -x "$dir" || cover "$dir"
      dir=${dir%/}/$part
    done
    IFS=$nl
  done
  unset IFS
  set +f
fi
if ! reached; then
  printf 'open_way: %s cannot reach these, even with the way opened:\n%s' "$user" "$paths" >&2
  exit 1
fi
shift "$words"
exec "$@"
