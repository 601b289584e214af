#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when hardening-check confirms the protections of each program:
# hardening.sh CXX PROGRAM... A plain program, built by the same compiler
# CXX with this release's dpkg-buildflags for the programs' architecture
# (hardening=+all), shows what the release gives its own packages there:
# the programs must have each protection that it has, and what it lacks too
# is let go, as the output says. As measured on Debian 12 and 13: their
# start files (Scrt1.o, crti.o, crtn.o) carry no CET note, so the linker
# marks no x86 program for control flow integrity; Debian 13's
# hardening-check asks every architecture for arm64's branch protection
# (the BTI and PAC note), which arm64 programs have there and no others.
# wordgrow has no function with an array on its stack, so it has nothing
# for the stack protector.
cxx=$1
shift
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
arch=$(dpkg-architecture -t"$("$cxx" -dumpmachine)" -qDEB_HOST_ARCH 2>/dev/null) ||
  { echo "hardening.sh: no Debian architecture for $cxx" >&2; exit 1; }
flags() {
  DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_ARCH=$arch dpkg-buildflags --get "$1"
}
if ! { cppflags=$(flags CPPFLAGS) && cxxflags=$(flags CXXFLAGS) && ldflags=$(flags LDFLAGS); }; then
  echo "hardening.sh: dpkg-buildflags failed for $arch" >&2
  exit 1
fi
# An array on the stack and a call that fortify checks, so that every
# protection has something to protect.
cat >"$dir/plain.cpp" <<'EOF'
#include <cstdio>
#include <cstring>
int main(int argc, char **argv)
{
	char name[64];
	std::strcpy(name, argv[0]);
	(void)std::puts(name);
	return argc;
}
EOF
# shellcheck disable=SC2086 # the flags are words
"$cxx" $cppflags $cxxflags $ldflags -o "$dir/plain" "$dir/plain.cpp" ||
  { echo "hardening.sh: $cxx could not build a plain program for $arch" >&2; exit 1; }
# hardening-check's tag no-NAME[-...] goes with its option --noNAME.
lacks=$(hardening-check --lintian "$dir/plain" | sed -n 's/^no-\([a-z]*\).*/--no\1/p')
if [ -n "$lacks" ]; then
  echo "Not asked: a plain program built with Debian's dpkg-buildflags for $arch lacks it too:"
  hardening-check --quiet "$dir/plain" | tail -n +2
fi
status=0
for prog in "$@"; do
  case $(basename "$prog") in
    wordgrow) skip=--nostackprotector ;;
    *) skip= ;;
  esac
  # shellcheck disable=SC2086 # options, one a word
  hardening-check --quiet $lacks $skip "$prog" || status=1
done
exit $status
