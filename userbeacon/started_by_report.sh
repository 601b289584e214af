#!/bin/sh
# SPDX-License-Identifier: MIT
# started_by_report.sh [record] [kept] [readme]: in a booted container,
# waits until beacon.service has ended (or stays active with its start
# done) and no userbeacon process is left; with "record", until a record of
# userbeacon is in the journal too. A daemon held after its record
# (held_after_syslog) is seen, then let go, unless "kept" leaves it for
# systemd to end. With "readme", runs the commands in the file readme
# beside it. Then writes what it saw to /var/row-out and powers off.
out=/var/row-out
# Its waits, as long as this machine needs: counts of 50 ms tries, and
# seconds.
# shellcheck source=testing/process/time_factor.sh
. "$(dirname "$0")/time_factor.sh"
tries=$(scaled 400) && readme_tries=$(scaled 100) && let_go=$(scaled 5) || exit 1
want_record=
keep=
readme=
for arg; do
  case $arg in
    record) want_record=1 ;;
    kept) keep=1 ;;
    readme) readme=1 want_record=1 ;;
  esac
done
here=$(dirname "$0")
records() { journalctl -q -o export SYSLOG_IDENTIFIER=userbeacon; }
# A record of userbeacon's is in the journal: read a line to each field, so
# that no value's newline can make one.
logged() { records | "$here/journal_lines" | grep -q '^MESSAGE='; }
ended() {
  state=$(systemctl show -P ActiveState beacon.service)/$(systemctl show -P SubState beacon.service)
  case $state in
    inactive/* | failed/* | active/exited) ;;
    *) return 1 ;;
  esac
  ! pgrep -x userbeacon >/dev/null || return 1
  [ -z "$want_record" ] || logged
}
seen=
for _ in $(seq "$tries"); do
  if [ -z "$seen" ] && [ -s /run/held.pid ] && logged; then
    seen=1
    pid=$(cat /run/held.pid)
    { echo "pid $pid"; cat "/proc/$pid/cgroup"; grep '^PPid:' "/proc/$pid/status"; } >"$out/held" 2>/dev/null
    [ -n "$keep" ] || timeout "$let_go" sh -c 'echo >/run/held.fifo'
  fi
  ended && break
  sleep 0.05
done
# A wait that ran out says so, with its limit: what it left is no answer.
ended || echo "the report waited for the end (beacon.service ended or never loaded, no process of userbeacon left$([ -z "$want_record" ] || echo ', its record in the journal')) longer than $(limit_text $((tries / 20)))" >"$out/waited"
journalctl --sync
# The README's commands that show the record, each until it does (rsyslog
# writes its file a moment after journald forwards the record).
if [ -n "$readme" ]; then
  i=0
  while read -r command; do
    i=$((i + 1))
    for _ in $(seq "$readme_tries"); do
      sh -c "$command" >"$out/readme.$i" 2>&1 && break
      sleep 0.05
    done
  done <"$here/readme"
fi
[ ! -e /run/held.pid ] || cp /run/held.pid "$out/held.pid"
systemctl show beacon.service >"$out/show"
systemctl show starter.service >"$out/starter"
records >"$out/records"
# By the tag each record carries, not by the unit journald finds in /proc:
# the job's process may have moved to a session of its own by then.
journalctl -q -o export --output-fields=SYSLOG_IDENTIFIER,_PID,MESSAGE \
  SYSLOG_IDENTIFIER=cron SYSLOG_IDENTIFIER=CRON >"$out/cron"
journalctl -q -o export _PID=1 UNIT=beacon.service >"$out/unit"
find /var/mail /var/spool/exim4/input -mindepth 1 2>/dev/null >"$out/mail"
cat /proc/1/loginuid >"$out/loginuid"
# The unit's cgroup, in whichever hierarchy holds it, once the unit has one.
group=$(systemctl show -P ControlGroup beacon.service)
{
  pgrep -a -x userbeacon
  [ -z "$group" ] || cat /sys/fs/cgroup/unified"$group"/cgroup.procs /sys/fs/cgroup"$group"/cgroup.procs 2>/dev/null
} >"$out/left"
touch "$out/done"
systemctl poweroff --no-block
