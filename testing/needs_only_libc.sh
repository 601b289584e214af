#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when the program loads the C library and nothing else.
needed=$(readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ "$needed" = "libc.so.6" ] && exit 0
echo "$1 needs: $needed" >&2
exit 1
