#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times whole runs with hyperfine, in one run: intgrow and wordgrow beside a
# C program that only writes one line, and userbeacon until its record
# reaches /dev/log with hard descriptor limits of 1024 and 20000. Prints
# each mean over the one-line program's. userbeacon runs in a private /dev,
# in a user namespace when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps hyperfine gcc
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" \
  --target intgrow wordgrow userbeacon start_to_record in_user_namespace private_mounts >/dev/null
b=$PWD/build/default
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' INT TERM HUP
cc -O2 -o "$tmp/one_line" bench/one_line.c
runs=${RUNS:-1000}
export b tmp runs
# Not root, first root of a user namespace of its own.
userns=()
[ "$(id -u)" -eq 0 ] || userns=("$b/testing/in_user_namespace" --required)
# hyperfine -N splits each command into words as a shell does: the paths
# go in quoted, as words prints them.
"${userns[@]}" "$b/testing/private_mounts" bash -euc '
  words() { printf "%q " "$@"; }
  mkdir "$tmp/dev"
  touch "$tmp/dev/null" "$tmp/dev/console"
  mount --bind /dev/null "$tmp/dev/null"
  mount --rbind "$tmp/dev" /dev
  hyperfine -N --style basic --warmup 50 --runs "$runs" --export-csv "$tmp/times.csv" \
    -n one_line "$(words "$tmp/one_line")" \
    -n intgrow "$(words "$b/intgrow/intgrow")" \
    -n wordgrow "$(words "$b/wordgrow/wordgrow")" \
    -n "userbeacon (hard limit 1024)" "$(words "$b/bench/start_to_record" 1024 "$b/userbeacon/userbeacon")" \
    -n "userbeacon (hard limit 20000)" "$(words "$b/bench/start_to_record" 20000 "$b/userbeacon/userbeacon")"
'
echo
awk -F, '{ gsub(/"/, "") } NR == 2 { base = $2 }
  NR > 1 { printf "%-30s %8.1f us  %5.2f x one_line\n", $1, $2 * 1e6, $2 / base }' "$tmp/times.csv"
