#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when hardening-check confirms the protections of each program.
# Control flow protection is not asked for: Debian 12's own start files
# (Scrt1.o, crti.o) carry no CET note, so the linker can mark no program,
# though our code is compiled with -fcf-protection. wordgrow has no function
# with an array on its stack, so it has nothing for the stack protector.
status=0
for prog in "$@"; do
  case $(basename "$prog") in
    wordgrow) skip=--nostackprotector ;;
    *) skip= ;;
  esac
  hardening-check --quiet --nocfprotection $skip "$prog" || status=1
done
exit $status
