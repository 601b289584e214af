#!/bin/sh
# SPDX-License-Identifier: MIT
# The customize hook of deps.sh's chroot ROOT, a fresh Debian without the
# test command's packages and without i386, with sudo, in mmdebstrap's own
# mount and PID namespaces. scripts/deps all, run there as nobody, prints
# the one line that installs them and the commands it runs; nobody runs
# that line as printed, through sudo, which runs those commands, and they
# exit 0; then scripts/deps as nobody finds nothing missing, the
# policy-rc.d they made is gone, no service the install enabled is
# enabled, and no process is left. As root, scripts/deps installs. Then,
# with a failing install: the policy-rc.d made is removed, one that was
# there is kept. The environment names scripts/deps (DEPS_SCRIPT, with
# scripts/packages beside it), the file of packages (DEPS_PACKAGES) and the
# folder that keeps the downloaded .debs between runs (DEPS_CACHE).
set -eu
root=$1
fail() { printf '%s\n' "$*" >&2; exit 1; }
# A root shell's environment, and nobody's, in a copy of the scripts.
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
as_nobody() {
  chroot --userspec=65534:65534 "$root" env -i PATH=/usr/bin:/bin HOME=/nonexistent \
    sh -c 'cd /tmp/smalltools && exec "$@"' sh "$@"
}
# deps_line WORD...: the line that scripts/deps as nobody prints, in
# $root/tmp/line, and the commands it shows, in $root/tmp/commands; it
# must exit 1, and the line must be sudo with scripts/deps as it was
# called.
deps_line() {
  status=0
  as_nobody bash scripts/deps "$@" 2>"$root/tmp/told" || status=$?
  [ "$status" -eq 1 ] || { cat "$root/tmp/told" >&2; fail "scripts/deps exited $status, not 1"; }
  sed -n 's/^    \(sudo .*\)$/\1/p' "$root/tmp/told" >"$root/tmp/line"
  [ "$(cat "$root/tmp/line")" = "sudo scripts/deps $*" ] ||
    { cat "$root/tmp/told" >&2; fail "scripts/deps printed no line sudo scripts/deps $*"; }
  sed '1,/^It runs these commands:$/d' "$root/tmp/told" >"$root/tmp/commands"
  [ -s "$root/tmp/commands" ] || { cat "$root/tmp/told" >&2; fail "scripts/deps showed no commands"; }
}
# Runs the line as nobody, as printed, and sees that sudo's run of
# scripts/deps ran the commands shown.
run_line() {
  status=0
  as_nobody sh -c "$(cat "$root/tmp/line")" >"$root/tmp/ran" 2>&1 || status=$?
  sed -n '/; the commands:$/,/^(running them)$/p' "$root/tmp/ran" | sed '1d;$d' >"$root/tmp/run_commands"
  cmp -s "$root/tmp/commands" "$root/tmp/run_commands" ||
    { tail -n 40 "$root/tmp/ran" >&2; fail "the line ran other commands than scripts/deps showed"; }
  return "$status"
}
# The chroot's processes, as PID:NAME, but this script, its ancestors and
# the subshell that runs this; builtins only, so that the scan adds none.
ours=" $$ "
pid=$$
while [ "$pid" -gt 1 ]; do
  while read -r key value; do [ "$key" != PPid: ] || pid=$value; done <"$root/proc/$pid/status"
  ours="$ours$pid "
done
processes() {
  for dir in "$root"/proc/[0-9]*; do
    pid=${dir##*/}
    case $ours in *" $pid "*) continue ;; esac
    parent=
    { while read -r key value; do [ "$key" != PPid: ] || parent=$value; done <"$dir/status"; } 2>/dev/null || continue
    [ "$parent" != $$ ] || continue
    read -r name <"$dir/comm" 2>/dev/null || continue
    echo "$pid:$name"
  done
}
# deps.sh's setup hook bound the kept .debs here; they leave before
# mmdebstrap's cleanup.
archives=$root/var/cache/apt/archives
trap 'umount "$archives"' EXIT
# dash skips the EXIT trap when a second signal's trap exits the shell
# again (timeout signals the command and then its group): ignored first.
trap 'trap "" INT TERM HUP; exit 1' INT TERM HUP
mkdir -p "$root/tmp/smalltools/scripts"
cp "$DEPS_SCRIPT" "$(dirname "$DEPS_SCRIPT")/packages" "$root/tmp/smalltools/scripts/"
# nobody stands for a user whom the administrator lets run anything as root.
echo 'nobody ALL=(root) NOPASSWD: ALL' >"$root/etc/sudoers.d/smalltools-check"
chmod 440 "$root/etc/sudoers.d/smalltools-check"
# A list that cannot be read stops the check here, not later in a riddle.
packages=$(cat "$DEPS_PACKAGES")
# shellcheck disable=SC2086 # the packages are words
set -- $packages

[ -z "$(in_root dpkg --print-foreign-architectures)" ] || fail "the chroot has foreign architectures"
# What the fresh chroot enables: its units by name, its start links.
find "$root/etc/systemd" -type l ! -lname /dev/null -exec readlink {} + | sed 's|.*/||' |
  sort -u >"$root/tmp/units"
starts() { find "$root"/etc/rc?.d -name 'S*' | sort; }
starts >"$root/tmp/starts"
processes >"$root/tmp/processes"
# An init that starts what invoke-rc.d asks for, at runlevel 2: without a
# runlevel and an /sbin/init, as in a fresh chroot, it starts nothing, and
# what keeps services from starting would go untested.
for helper in init runlevel; do
  [ ! -e "$root/sbin/$helper" ] || fail "the fresh chroot has /sbin/$helper"
done
printf '#!/bin/sh\necho N 2\n' >"$root/sbin/runlevel"
printf '#!/bin/sh\n' >"$root/sbin/init"
chmod 755 "$root/sbin/runlevel" "$root/sbin/init"
# Seeds the kept .debs from the host's own apt cache, which is only read:
# a file there is taken when its name and SHA256 are those of a package
# that the chroot's apt would download (apt checks them again). That saves
# only downloads, the packages installed are the same; those of another
# architecture, which the commands add first, are not known here yet.
native=$(printf '%s\n' "$@" | grep -v :)
# shellcheck disable=SC2086 # the packages are words
in_root apt-get install --print-uris -qq --no-install-recommends $native |
  while read -r _ name _ sum; do
    from=/var/cache/apt/archives/$name
    if [ -f "$from" ] && [ ! -e "$DEPS_CACHE/$name" ] &&
      [ "SHA256:$(sha256sum <"$from" | cut -d' ' -f1)" = "$sum" ]; then
      cp "$from" "$DEPS_CACHE/$name.part"
      mv "$DEPS_CACHE/$name.part" "$DEPS_CACHE/$name"
    fi
  done
deps_line all
echo "the line printed: $(cat "$root/tmp/line")"
run_line || { tail -n 40 "$root/tmp/ran" >&2; fail "the line printed failed, run as nobody"; }
status=0
as_nobody bash scripts/deps all 2>"$root/tmp/told" || status=$?
if [ "$status" -ne 0 ] || [ -s "$root/tmp/told" ]; then
  cat "$root/tmp/told" >&2
  fail "after the line scripts/deps exited $status"
fi
[ ! -e "$root/usr/sbin/policy-rc.d" ] || fail "the commands left /usr/sbin/policy-rc.d"

# What was not enabled before is not enabled now.
for unit in rsyslog cron; do
  state=$(in_root systemctl is-enabled "$unit" 2>&1 || true)
  echo "systemctl is-enabled $unit: $state"
  [ "$state" = disabled ] || fail "$unit is $state after the commands"
done
in_root systemctl list-unit-files --state=enabled --no-legend | cut -d' ' -f1 | sort -u >"$root/tmp/units_after"
units=$(comm -13 "$root/tmp/units" "$root/tmp/units_after")
[ -z "$units" ] || fail "enabled by the commands: $units"
starts=$(starts | comm -13 "$root/tmp/starts" -)
[ -z "$starts" ] || fail "init scripts that the commands made start: $starts"

processes >"$root/tmp/processes_after"
left=$(grep -vxF -f "$root/tmp/processes" "$root/tmp/processes_after" || true)
if [ -n "$left" ]; then
  # They are of this namespace: none outlives the check.
  for process in $left; do kill -9 "${process%%:*}" 2>/dev/null || true; done
  fail "processes left by the commands: $left"
fi
rm "$root/sbin/runlevel" "$root/sbin/init"

# As root, scripts/deps runs the same commands.
in_root bash /tmp/smalltools/scripts/deps hello >"$root/tmp/ran" 2>&1 || { tail -n 30 "$root/tmp/ran" >&2; fail "scripts/deps as root failed"; }
grep -qxF 'apt-get install -y -q --no-install-recommends hello' "$root/tmp/ran" ||
  fail "scripts/deps as root did not say what it ran"
in_root dpkg-query -W hello >/dev/null || fail "scripts/deps as root did not install hello"

# A failed install removes the policy-rc.d that the commands made, and
# keeps the one that was there.
for before in none own; do
  [ "$before" = none ] || printf '#!/bin/sh\nexit 0\n' >"$root/usr/sbin/policy-rc.d"
  deps_line no-such-package-of-smalltools
  ! run_line || fail "the line for a package that is not there passed"
  case $before in
  none) [ ! -e "$root/usr/sbin/policy-rc.d" ] || fail "a failed install left policy-rc.d" ;;
  own) [ "$(cat "$root/usr/sbin/policy-rc.d")" = "$(printf '#!/bin/sh\nexit 0')" ] ||
    fail "a failed install did not keep the policy-rc.d that was there" ;;
  esac
done
# The cache keeps only what the archive still has.
in_root apt-get autoclean -qq
