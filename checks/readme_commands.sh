#!/bin/sh
# SPDX-License-Identifier: MIT
# The README's commands for the work at hand, the indented lines of its
# section "While working", run one after another as they are written, in
# a fresh copy of the tree as it stands: each must exit 0, and one that
# runs tests must run some.
set -eu
src=$1
here=$(cd "$(dirname "$0")" && pwd)
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
trap 'exit 1' INT TERM HUP
sed -n '/^## While working$/,/^## /s/^    //p' "$src/README.md" >"$top/commands"
[ -s "$top/commands" ] || { echo "the README's section While working shows no command" >&2; exit 1; }
sh "$here/copy_tree.sh" "$src" "$top/tree"
mkdir "$top/tmp"
while read -r command; do
  echo "\$ $command"
  (cd "$top/tree" && TMPDIR=$top/tmp sh -c "$command") >"$top/out" 2>&1 </dev/null || {
    echo "the README's command failed: $command" >&2
    tail -n 30 "$top/out" >&2
    exit 1
  }
  # A name or label that picks nothing passes, and checks nothing.
  if grep -q -e '^No tests were found' -e '^\[==========\] Running 0 tests' "$top/out"; then
    echo "the README's command runs no test: $command" >&2
    exit 1
  fi
done <"$top/commands"
