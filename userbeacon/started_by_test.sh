#!/bin/sh
# SPDX-License-Identifier: MIT
# started_by_test.sh ROW USERBEACON HELD_SHIM JOURNAL_LINES REFUSED
# userbeacon started by a real starter of daemons, in a container booted
# with systemd as its first process: a unit of each type, systemd-run, cron's
# @reboot and start-stop-daemon. REFUSED holds why this machine boots no
# container, or nothing; the row then skips with that reason, or fails
# where the probe found the boot broken. What the journal holds is read
# through JOURNAL_LINES, a line to each field, so that no value's newline
# can split a record or make one.
set -eu
row=$1
prog=$2
shim=$3
lines=$4
refused=$(cat "$5")
here=$(cd "$(dirname "$0")" && pwd)
case $refused in
  '') ;;
  broken:*) echo "the probe's boot failed: ${refused#broken: }" >&2; exit 1 ;;
  *) echo "skipped: $refused"; exit 77 ;;
esac
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
mkdir "$top/units" "$top/out" "$top/bin"
cp "$prog" "$top/bin/userbeacon"
cp "$shim" "$top/bin/held_after_syslog.so"
cp "$lines" "$top/bin/journal_lines"
cp "$here/started_by_report.sh" "$top/bin/report"
cp "$here/../testing/process/time_factor.sh" "$top/bin/time_factor.sh"
bin=/var/host-beacon
units=$top/units
# systemd-nspawn splits a bind at colons and reads backslash escapes.
nspawn_path() { printf '%s' "$1" | sed 's/[\\:]/\\&/g'; }
# What the container gets besides the units: the positional words.
set -- "--bind-ro=$(nspawn_path "$top/bin"):$bin"

checked='^(Result|ExecStart|ExecMainPID|ExecMainStatus|ActiveState|SubState|LoadState)='
fail() {
  echo "$row failed: $*" >&2
  for f in show starter; do
    [ ! -s "$top/out/$f" ] || { echo "--- $f" >&2; grep -E "$checked" "$top/out/$f" >&2; }
  done
  for f in unit records cron mail left held held.pid start ids; do
    [ ! -s "$top/out/$f" ] || { echo "--- $f" >&2; cat "$top/out/$f" >&2; }
  done
  echo "--- console (end)" >&2
  tail -n 20 "$top/out/console" >&2
  exit 1
}
# unit NAME TYPE EXEC [LINE...]: a service unit in the folder.
unit() {
  file=$units/$1
  printf '[Service]\nType=%s\nExecStart=%s\n' "$2" "$3" >"$file"
  shift 3
  for line in "$@"; do printf '%s\n' "$line" >>"$file"; done
}
wants=beacon.service
report_arg=
fifo="ExecStartPre=/usr/bin/mkfifo /run/held.fifo"
# Every row's program runs with the preload, which writes to the file start
# the pid and session of the process the starter started, when the program
# starts, and to the file ids those of each process that calls syslog: what
# shows that the daemon was one, also where it sent no record.
seen="LD_PRELOAD=$bin/held_after_syslog.so HELD_START_FILE=/var/row-out/start HELD_IDS_FILE=/var/row-out/ids SMALLTOOLS_TIME_FACTOR=${SMALLTOOLS_TIME_FACTOR:-1}"
held="$seen HELD_PID_FILE=/run/held.pid HELD_FIFO=/run/held.fifo"
# A field journald adds to the record of a unit's process, as it adds
# _SELINUX_CONTEXT "unconfined\n" under AppArmor: of two lines, so that
# journalctl writes it in binary form, the second looking like a field.
note="LogExtraFields=\"BEACON_NOTE=a note of two lines\\nMESSAGE=which is no record\""
case $row in
  forking) unit beacon.service forking "$bin/userbeacon" "Environment=$seen" ;;
  forking_held) unit beacon.service forking "$bin/userbeacon" "$fifo" "Environment=$held" "$note" ;;
  # Held before its record, and not let go: what systemd does with a daemon
  # that has not logged when the starter's exit ends the unit. The starter
  # exits once the daemon is at its hold.
  oneshot | simple)
    unit beacon.service "$row" "$bin/userbeacon" "$fifo" "Environment=$held HELD_BEFORE=1 HELD_FORK_WAITS=1"
    report_arg=kept
    ;;
  # A oneshot unit that stays active after its start: nothing is stopped.
  oneshot_remain) unit beacon.service oneshot "$bin/userbeacon" RemainAfterExit=yes "Environment=$seen" ;;
  systemd_run)
    # shellcheck disable=SC2086 # one -E a word of $held
    setenv=$(printf -- ' -E %s' $held HELD_BEFORE=1 HELD_FORK_WAITS=1)
    unit starter.service oneshot "/usr/bin/systemd-run --unit=beacon$setenv $bin/userbeacon" "$fifo"
    wants=starter.service
    report_arg=kept
    ;;
  # What systemd makes of an init script: forking, its start done when
  # the script exits, no main process guessed. With --background,
  # start-stop-daemon starts the program in a daemon of its own making (it
  # forks, calls setsid and forks again).
  ssd_background | ssd_foreground)
    ssd="/sbin/start-stop-daemon --start"
    [ "$row" = ssd_foreground ] || ssd="$ssd --background"
    unit beacon.service forking "$ssd --exec $bin/userbeacon" \
      RemainAfterExit=yes GuessMainPID=no "Environment=$seen"
    ;;
  # The README's commands that show the record, run in the container as
  # written there, with journald forwarding to rsyslog.
  readme)
    unit beacon.service forking "$bin/userbeacon" "Environment=$seen"
    # Started once the log daemons run, as on a machine that has booted.
    printf '[Unit]\nAfter=rsyslog.service\n' >>"$units/beacon.service"
    sed -n '/^## Where the record goes$/,/^## /s/^    //p' "$here/../README.md" >"$top/bin/readme"
    [ -s "$top/bin/readme" ] || { echo "the README shows no command for the record" >&2; exit 1; }
    # Enabled, as Debian's package leaves it: journald's syslog socket
    # starts it by this name.
    rsyslog=/lib/systemd/system/rsyslog.service
    [ -e "$rsyslog" ] || { echo "skipped: rsyslog is not installed"; exit 77; }
    ln -s "$rsyslog" "$units/syslog.service"
    wants="beacon.service rsyslog.service"
    report_arg=readme
    ;;
  cron)
    # shellcheck disable=SC2086 # one line a word of $seen
    printf '%s\n' $seen "@reboot $bin/userbeacon" >"$top/crontab"
    chmod 600 "$top/crontab"
    set -- "$@" "--bind-ro=$(nspawn_path "$top/crontab"):/var/spool/cron/crontabs/root"
    wants=cron.service
    report_arg=record
    ;;
  *) echo "no such row: $row" >&2; exit 2 ;;
esac
printf '[Unit]\nWants=%s report.service\n' "$wants" >"$units/row.target"
# The report's waits last as long as this machine needs.
printf '[Unit]\nAfter=%s\n[Service]\nType=oneshot\nEnvironment=SMALLTOOLS_TIME_FACTOR=%s\nExecStart=%s %s\n' \
  "$wants" "${SMALLTOOLS_TIME_FACTOR:-1}" "$bin/report" "$report_arg" >"$units/report.service"

# In the background, so that a signal to this script reaches the container
# at once; the kernel ends it with this script even when only this is killed.
setpriv --pdeathsig KILL sh "$here/../testing/containers/boot_container.sh" "$units" "$top/out" "$@" &
booting=$!
# The container's script removes its cgroups once the container has ended:
# let it finish.
trap '[ -z "$booting" ] || { kill -TERM "$booting" 2>/dev/null; wait "$booting" || true; }
  exit 1' INT TERM HUP
status=0
wait "$booting" || status=$?
booting=
[ "$status" = 0 ] || fail "the container did not boot and power off: status $status"
[ -e "$top/out/done" ] || fail "the container's report did not run"
[ ! -s "$top/out/waited" ] || fail "$(cat "$top/out/waited")"
# The journal, as journalctl's export wrote it, a line to each field.
for f in records unit cron; do
  "$lines" "$top/out/$f" >"$top/out/$f.lines" || fail "journalctl's export in $f cannot be read"
  mv "$top/out/$f.lines" "$top/out/$f"
done

# prop FILE NAME: a property of what systemctl show wrote.
prop() { sed -n "s/^$2=//p" "$top/out/$1"; }
# start_status FILE: the exit status of the unit's ExecStart process.
start_status() { prop "$1" ExecStart | sed -n 's/.* status=\([0-9]*\).*/\1/p'; }
start_pid() { prop "$1" ExecStart | sed -n 's/.* pid=\([0-9]*\) .*/\1/p'; }
field() { sed -n "s/^$1=//p" "$top/out/records"; }
count=$(grep -c '^MESSAGE=' "$top/out/records" || true)
loginuid=$(cat "$top/out/loginuid")
name=
[ "$loginuid" = 4294967295 ] || name=$(getent passwd "$loginuid" | cut -d: -f1)
if [ -z "$name" ]; then
  message="We are a daemon, no logged user"
else
  message="User: $name"
fi

# The one record, as userbeacon sends it: the daemon facility, LOG_ERR.
one_record() {
  [ "$count" = 1 ] || fail "$count records, not 1"
  for want in SYSLOG_IDENTIFIER=userbeacon PRIORITY=3 SYSLOG_FACILITY=3 "MESSAGE=$message"; do
    [ "$(field "${want%%=*}")" = "${want#*=}" ] || fail "the record has not $want"
  done
}
# detached: the process that the starter started, its pid and the session
# it was started in as the preload saw them when the program started (a
# shell or start-stop-daemon on the way records its own executable), is
# known, and where systemd runs the program itself, it is the unit's
# ExecStart process. The record, if any, is not from it but from the first
# process that called syslog, as the preload saw it; each that did is a
# daemon: not the process started, in neither the session that process
# leads (or would, had it called setsid) nor the one it was started in,
# and not its own session's leader (it forked after setsid).
detached() {
  [ -s "$top/out/start" ] || fail "no program's start was recorded"
  started=$(sed -n "s|^pid \([0-9]*\) sid \([0-9]*\) exe $bin/userbeacon\$|\1 \2|p" "$top/out/start")
  [ -n "$started" ] || fail "the program's start was not recorded"
  [ "$(echo "$started" | wc -l)" = 1 ] || fail "the program started more than once"
  start=${started% *}
  start_sid=${started#* }
  case $row in
    forking* | oneshot* | simple | readme)
      [ "$(start_pid show)" = "$start" ] ||
        fail "systemd started process $(start_pid show), not $start, which the program started as"
      ;;
  esac
  [ "$count" = 0 ] || [ "$(field _PID)" != "$start" ] ||
    fail "the record came from the process started, $start: it never forked"
  [ -s "$top/out/ids" ] || fail "no process of the program called syslog"
  first=$(sed -n '1s/^pid \([0-9]*\) .*/\1/p' "$top/out/ids")
  [ "$count" = 0 ] || [ "$(field _PID)" = "$first" ] ||
    fail "the record came from process $(field _PID), not from $first, which called syslog"
  while read -r _ pid _ sid; do
    [ "$pid" != "$start" ] || fail "the process started, $pid, called syslog: it never forked"
    [ "$sid" != "$start" ] ||
      fail "the daemon $pid is in the session of the process started, $start: no setsid"
    [ "$sid" != "$start_sid" ] ||
      fail "the daemon $pid is in session $sid, where the process started, $start, was started: no setsid"
    [ "$sid" != "$pid" ] || fail "the daemon $pid leads its session: it did not fork after setsid"
  done <"$top/out/ids"
}
nothing_left() {
  [ ! -s "$top/out/left" ] || fail "processes of userbeacon are left: $(cat "$top/out/left")"
}
ended_well() {
  [ "$(prop show Result)" = success ] || fail "the unit's result is not success"
  [ "$(start_status show)" = 0 ] || fail "the start exited $(start_status show), not 0"
}

# The daemon, held before its record and never let go, sent none, and is
# gone: left alone it would wait for ever, so systemd ended it with the
# unit, at its hold (detached shows it got there).
ended_by_systemd() {
  [ "$count" = 0 ] || fail "$count records of a daemon held before its record"
}
# unit_logged ID: systemd logged the message of that id for beacon.service.
unit_logged() { grep -qx "MESSAGE_ID=$1" "$top/out/unit"; }
# entries FILE FIELD=VALUE: the entries of FILE (or stdin, for -) that hold
# that field.
entries() {
  pair=$2 awk -v RS= 'index("\n" $0 "\n", "\n" ENVIRON["pair"] "\n") { print $0 "\n" }' "$1"
}
# Whether the program detached comes first: a program that did not fails
# every row on that, whatever else it makes of the row.
detached
case $row in
  forking)
    ended_well
    one_record
    # systemd took no process, or the daemon, for the main process: never
    # the first child, whose exit would have ended the unit.
    main=$(prop show ExecMainPID)
    [ "$main" = 0 ] || [ "$main" = "$(field _PID)" ] ||
      fail "systemd took process $main, not the daemon $(field _PID), for the main process"
    ;;
  forking_held)
    ended_well
    one_record
    for want in _SYSTEMD_UNIT=beacon.service _COMM=userbeacon \
      'BEACON_NOTE=a note of two lines\x0aMESSAGE=which is no record'; do
      [ "$(field "${want%%=*}")" = "${want#*=}" ] || fail "the record has not $want"
    done
    [ -s "$top/out/held" ] || fail "the report saw no daemon held"
    [ "$(field _PID)" = "$(sed -n 's/^pid //p' "$top/out/held")" ] ||
      fail "the record's _PID is not the held daemon's"
    [ "$(prop show ExecMainPID)" = "$(field _PID)" ] ||
      fail "systemd took process $(prop show ExecMainPID), not the daemon, for the main process"
    grep -q '/system.slice/beacon.service$' "$top/out/held" || fail "the daemon was not in the unit"
    grep -qx 'PPid:[[:space:]]*1' "$top/out/held" || fail "the daemon's parent is not systemd"
    ;;
  oneshot | simple)
    ended_well
    ended_by_systemd
    ;;
  oneshot_remain)
    ended_well
    one_record
    ;;
  systemd_run)
    [ "$(prop starter Result)" = success ] || fail "systemd-run's unit failed"
    [ "$(start_status starter)" = 0 ] || fail "systemd-run exited $(start_status starter), not 0"
    # The transient unit is gone once it has ended; systemd's log of it is
    # not: the unit started, and then ended with success.
    unit_logged 39f53479d3a045ac8e11786248231fbf || fail "systemd-run started no beacon.service"
    unit_logged 7ad2d189f7e94e70a38c781354912448 || fail "the transient unit did not end well"
    ended_by_systemd
    ;;
  cron)
    message="User: root"
    one_record
    # The job's lines are those of the cron process that started it.
    job=$(entries "$top/out/cron" "MESSAGE=(root) CMD ($bin/userbeacon)" |
      entries - SYSLOG_IDENTIFIER=CRON | sed -n 's/^_PID=//p')
    [ -n "$job" ] || fail "cron did not start the job"
    ! entries "$top/out/cron" "_PID=$job" | entries - SYSLOG_IDENTIFIER=CRON |
      grep -q -i -E '^MESSAGE=.*(MTA|mail)' || fail "cron mailed the job's output"
    [ ! -s "$top/out/mail" ] || fail "mail is waiting: $(cat "$top/out/mail")"
    ;;
  ssd_background | ssd_foreground)
    ended_well
    one_record
    ;;
  readme)
    ended_well
    one_record
    i=0
    while read -r command; do
      i=$((i + 1))
      # journalctl adds the pid the record came from; rsyslog keeps the tag.
      grep -q "userbeacon\(\[$(field _PID)\]\)\{0,1\}: $message\$" "$top/out/readme.$i" ||
        fail "the README's $command does not show the record: $(cat "$top/out/readme.$i")"
    done <"$top/bin/readme"
    ;;
esac
nothing_left
echo "$row: passed"
