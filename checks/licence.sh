#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when every source file names its licence in its first lines:
# the files git tracks, or, in a tree without git (a release tarball),
# every file outside the build folders. Prose, data and the licence texts
# themselves carry none.
here=$(cd "$(dirname "$0")" && pwd)
cd "$1" || exit 1
files=$(sh "$here/tree_files.sh" .)
[ -n "$files" ] || { echo "no files to check in $1" >&2; exit 1; }
status=0
while IFS= read -r f; do
  case $f in
    *.md | *.json | LICENSE | fuzz/corpus/* | debian/copyright | debian/changelog | debian/source/format) continue ;;
  esac
  head -n 3 "$f" | grep -q 'SPDX-License-Identifier: MIT' || { echo "$f: no SPDX-License-Identifier line" >&2; status=1; }
done <<EOF
$files
EOF
exit $status
