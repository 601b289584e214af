#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when clang-tidy finds nothing in the files the build compiles (those
# matching the optional patterns, regular expressions). The compile flags
# may be g++'s; clang is told to let those it lacks pass. The files run on
# every core, the costliest first, so that no core waits at the end on a
# slow one started last: the cost is how many files its compiles read
# (ninja's record of them; without it, the order of the build).
build=$1
shift
python3 - "$build" "$@" >"$build/clang-tidy.files" <<'PY' || exit 1
import json, re, shlex, subprocess, sys
build, patterns = sys.argv[1], sys.argv[2:]
with open(build + '/compile_commands.json', encoding='utf-8') as db:
    entries = json.load(db)
try:
    listed = subprocess.run(['ninja', '-C', build, '-t', 'deps'], capture_output=True,
                            text=True).stdout
except OSError:
    listed = ''
read = {m[1]: int(m[2]) for m in re.finditer(r'(?m)^(\S.*): #deps (\d+)', listed)}
cost = {}
for entry in entries:
    if not patterns or any(re.search(p, entry['file']) for p in patterns):
        args = shlex.split(entry['command'])
        made = args[args.index('-o') + 1] if '-o' in args else ''
        cost[entry['file']] = cost.get(entry['file'], 0) + read.get(made, 0)
# Each with a number for its log, NUL-separated: a path may hold a blank.
for n, file in enumerate(sorted(cost, key=lambda file: -cost[file])):
    print(n, file, sep='\0', end='\0')
PY
[ -s "$build/clang-tidy.files" ] || { echo "no file of the build matches: $*" >&2; exit 1; }
logs=$build/clang-tidy.logs
rm -rf "$logs" && mkdir "$logs" || exit 1
# Each file's findings in a log of its own, gathered in order after.
xargs -0 -r -n 2 -P "$(nproc)" <"$build/clang-tidy.files" sh -c \
  'exec clang-tidy -quiet -p "$0" -extra-arg=-Wno-ignored-optimization-argument \
    -extra-arg=-Wno-unknown-warning-option "$2" >"$0/clang-tidy.logs/$1" 2>&1' "$build"
found=$?
n=0
while [ -e "$logs/$n" ]; do
  cat "$logs/$n"
  n=$((n + 1))
done >"$build/clang-tidy.log"
[ "$found" -eq 0 ] || { grep -E 'error:|warning:' "$build/clang-tidy.log"; exit 1; }
