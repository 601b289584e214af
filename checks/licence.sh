#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when every tracked source file names its licence in its first
# lines. Prose, data and the licence texts themselves carry none.
cd "$1" || exit 1
status=0
for f in $(git ls-files); do
  case $f in
    *.md | *.json | LICENSE | fuzz/corpus/* | packaging/copyright | packaging/changelog.in) continue ;;
  esac
  head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT' || { echo "$f: no SPDX-License-Identifier line" >&2; status=1; }
done
exit $status
