#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a GoogleTest program as the user nobody, from /tmp, as a build
# daemon runs tests as an ordinary user (though not in a chroot, where its
# user namespaces would be refused), in shards side by side. Passes when
# every test passes there and none skips that does not skip for root too;
# this machine gives nobody what the tests need. Skips (77) where it cannot
# be tried: not root, or user namespaces refused to nobody.
# nobody gets a TMPDIR of its own, made in ours. Where the program or that
# folder lies under a folder closed to others (a clone in a mktemp -d
# folder, a TMPDIR of mode 700), open_way.sh opens the way to them.
# The first words are in_user_namespace and private_mounts; the program
# comes last, and an emulator's words may stand before it (in_user_namespace
# among them, which makes nobody's user namespace natively, in front of
# qemu-user).
set -u
userns=$1
private_mounts=$2
shift 2
as_nobody() { setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; }
# The names GoogleTest lists at its end as skipped.
skipped() { sed -n 's/^\[  SKIPPED \] \([^ ]*\)$/\1/p' "$@" | sort -u; }
if [ "$(id -u)" -ne 0 ]; then
  echo "skipped: not root, so this run is an ordinary user's already"
  exit 77
fi
eval "bin=\${$#}"
# After a login the session's login uid is set, and only root may change
# it then; both runs start from where a fresh machine starts, with none.
[ -w "/proc/$$/loginuid" ] && { printf 4294967295 >"/proc/$$/loginuid"; } 2>/dev/null

# Out here, where no mount holds it: nobody's TMPDIR, made and removed.
if [ -z "${AS_USER_HOME:-}" ]; then
  home=$(mktemp -d) || exit 1
  chown 65534:65534 "$home"
  trap 'rm -rf "$home"' EXIT
  trap 'exit 1' INT TERM HUP
  AS_USER_HOME=$home sh "$(dirname "$0")/open_way.sh" "$private_mounts" nobody \
    "$bin" "$home" "$userns" -- sh "$0" "$userns" "$private_mounts" "$@"
  exit $?
fi
home=$AS_USER_HOME
for path in "$bin" "$home" "$userns"; do
  if ! as_nobody test -x "$path"; then
    echo "the user nobody cannot run or enter $path" >&2
    exit 1
  fi
done
# Whether the kernel gives nobody one is asked apart from the maker: only
# its refusal (77) skips; a maker that fails where it is allowed fails.
status=0
why=$(as_nobody "$userns" --required true 2>&1) || status=$?
case $status in
  0) ;;
  77) echo "skipped: user namespaces are refused to nobody here: $why"; exit 77 ;;
  *) echo "$why" >&2; exit 1 ;;
esac

# Shards side by side, each with its output in nobody's TMPDIR.
shards=$(nproc)
[ "$shards" -le 4 ] || shards=4
i=0
while [ "$i" -lt "$shards" ]; do
  (cd /tmp && GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i TMPDIR=$home \
    as_nobody "$@" >"$home/shard.$i" 2>&1; echo $? >"$home/status.$i") &
  i=$((i + 1))
done
wait
cat "$home"/shard.*
i=0
while [ "$i" -lt "$shards" ]; do
  [ "$(cat "$home/status.$i" 2>/dev/null)" = 0 ] || exit 1
  i=$((i + 1))
done
names=$(skipped "$home"/shard.*)
[ -n "$names" ] || exit 0
# Those that skipped, again as root: each must skip there too.
(cd /tmp && "$@" --gtest_filter="$(printf '%s' "$names" | tr '\n' ':')" >"$home/root" 2>&1)
only_nobody=$(printf '%s\n' "$names" | while read -r name; do
  skipped "$home/root" | grep -qxF "$name" || echo "$name"
done)
[ -z "$only_nobody" ] && exit 0
printf 'skipped as nobody only, though user namespaces work here:\n%s\n' "$only_nobody" >&2
exit 1
