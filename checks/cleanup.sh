#!/bin/sh
# SPDX-License-Identifier: MIT
# What runs leave when CTest's time-out kills them, with the program (and
# journald, where installed) still running: their folders in the tests'
# TMPDIR are there after a run without the emptying, and gone after a run
# with it; no process of theirs is left, and as root, no mount of the way
# that open_way.sh opened to another user.
# A booted container that CTest kills leaves no process, as the cleanup
# test after it finds. Its time-outs and waits scale with the time factor.
set -eu
src=$1
logged_by=$2
private_mounts=$3
top=$(mktemp -d)
# shellcheck source=testing/process/time_factor.sh
. "$src/testing/process/time_factor.sh"
# This run's own: the nap its programs take, longer than the inner tests'
# time-outs as they scale, and the tag of its containers, so that another
# run of this check beside it is none of its business.
nap=$(scaled 31).$$
started=$(scaled 400)
ended=$(scaled 200)
BOOT_TAG=cleanup$$
PRIVATE_MOUNTS=$private_mounts
export BOOT_TAG PRIVATE_MOUNTS
# Whatever fails, no container of this run outlives it.
trap 'sh "$src/testing/containers/boot_gone.sh" >/dev/null 2>&1; rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
# Where the bed refuses the private /dev that the runs need (a user
# namespace in a chroot, say), the check skips with that reason.
refused=$("$logged_by" /bin/true 2>&1 | grep -m1 'refused here' || true)
[ -z "$refused" ] || { echo "skipped: ${refused#logged_by: }"; exit 77; }
[ "$(id -u)" -eq 0 ] || private_mounts=
cmake -S "$src/checks/cleanup" -B "$top/b" -DSOURCE="$src" -DLOGGED_BY="$logged_by" \
  -DNAP="$nap" -DBOOT_TAG="$BOOT_TAG" -DPRIVATE_MOUNTS="$private_mounts" >/dev/null
# What the runs left in the tests' TMPDIR.
left() { find "$top/b/tmp" -mindepth 1 -maxdepth 1 | sort; }
# The covering mounts of open_way.sh that reached our namespace.
mounted() { findmnt -ln -o SOURCE,TARGET | grep '^open_way ' || true; }
running() { pgrep -f -x "/bin/sleep $nap" || true; }
# Without the emptying afterwards: the killed runs leave their folders.
ctest --test-dir "$top/b" -E '^tmpdir\.empty_after$' >"$top/first.log" 2>&1 || true
if [ -n "$(mounted)" ]; then
  printf 'mounted after the killed runs, in the namespace around them:\n%s\n' "$(mounted)" >&2
  exit 1
fi
grep -q 'own_socket .*Timeout' "$top/first.log" || {
  echo "the run was not killed by CTest's time-out:" >&2
  cat "$top/first.log" >&2
  exit 1
}
[ -n "$(left)" ] || { echo "the killed runs left nothing: nothing was tested" >&2; exit 1; }
if [ -n "$private_mounts" ] && ! grep -q 'open_way .*Timeout' "$top/first.log"; then
  echo "the way opened to nobody was not killed by CTest's time-out:" >&2
  cat "$top/first.log" >&2
  exit 1
fi
ctest --test-dir "$top/b" >"$top/second.log" 2>&1 || true
if [ -n "$(left)" ]; then
  echo "left after the run, in the tests' TMPDIR:" >&2
  left >&2
  exit 1
fi
if grep -q 'booted .*Timeout' "$top/first.log" && ! grep -q 'boot_gone .*Passed' "$top/first.log"; then
  echo "a killed container left processes:" >&2
  cat "$top/first.log" >&2
  exit 1
fi
if [ -n "$(running)" ]; then
  echo "processes of the killed runs are left: $(running)" >&2
  exit 1
fi

# A container whose starter alone is killed, not the starter's whole tree
# as CTest kills, ends with it; one whose starter is sent SIGTERM ends too,
# and its starter removes its cgroups itself.
grep -q 'booted .*Timeout' "$top/first.log" || exit 0
# shellcheck source=testing/containers/boot_cgroups.sh
. "$src/testing/containers/boot_cgroups.sh"
cgroups_left() {
  for parent in $(boot_cgroup_parents); do
    for dir in "$parent"/smalltools-boot-"$BOOT_TAG"-*; do
      [ ! -d "$dir" ] || echo "$dir"
    done
  done
}
# end_by SIGNAL: boots a container, sends its starter the signal once the
# container's service runs, and fails unless the service is gone soon.
end_by() {
  mkdir "$top/$1"
  sh "$src/testing/containers/boot_container.sh" "$top/b/units" "$top/$1" &
  starter=$!
  for _ in $(seq "$started"); do
    [ -z "$(running)" ] || break
    sleep 0.05
  done
  [ -n "$(running)" ] || { echo "the container's service did not run within $(limit_text $((started / 20)))" >&2; exit 1; }
  kill "-$1" "$starter"
  wait "$starter" || true
  timeout "$((ended / 20))" pidwait -f -x "/bin/sleep $nap" || true
  if [ -n "$(running)" ]; then
    echo "a container outlived its starter, sent SIG$1, by $(limit_text $((ended / 20))): $(running)" >&2
    exit 1
  fi
}
end_by KILL
sh "$src/testing/containers/boot_gone.sh"
end_by TERM
if [ -n "$(cgroups_left)" ]; then
  echo "a container's cgroup is left: $(cgroups_left)" >&2
  exit 1
fi
