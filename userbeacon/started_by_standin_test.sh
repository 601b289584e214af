#!/bin/sh
# SPDX-License-Identifier: MIT
# started_by_standin_test.sh WANT STANDIN HELD_SHIM JOURNAL_LINES REFUSED ROW...
# Each row of started_by_test.sh, run with STANDIN, a program that logs
# userbeacon's record under its name but detaches wrongly, fails, and says
# WANT, why. Where the machine boots no container, the rows skip, and this
# with them.
set -eu
want=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
err=$(mktemp)
running=
trap 'rm -f "$err"' EXIT
# A row ends with this script: its own trap then ends its container.
trap '[ -z "$running" ] || { kill -TERM "$running" 2>/dev/null; wait "$running" || true; }
  exit 1' INT TERM HUP
standin=$1 shim=$2 lines=$3 refused=$4
shift 4
status=0
for row; do
  setpriv --pdeathsig TERM sh "$here/started_by_test.sh" "$row" "$standin" "$shim" "$lines" \
    "$refused" 2>"$err" &
  running=$!
  got=0
  wait "$running" || got=$?
  running=
  said=$(sed -n "1s/^$row failed: //p" "$err")
  case $got/$said in
    77/*) exit 77 ;;
    1/*"$want"*) echo "$row failed, as it should: $said" ;;
    *)
      echo "$row failed: exited $got, saying \"$said\"; it should exit 1, saying \"$want\"" >&2
      cat "$err" >&2
      status=1
      ;;
  esac
done
exit $status
