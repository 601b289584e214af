#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when the program loads the C library and nothing else. On some
# targets (arm64, s390x) the stack protector's guard lives in the C
# library's dynamic loader, which the program then names too.
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | grep -v '^ld.*\.so\.[0-9]*$')
[ "$needed" = "libc.so.6" ] && exit 0
echo "$1 needs: $needed" >&2
exit 1
