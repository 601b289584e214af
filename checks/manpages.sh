#!/bin/sh
# SPDX-License-Identifier: MIT
# Passes when mandoc finds no warning in any of the manual pages named.
status=0
for page in "$@"; do
  mandoc -T lint -W warning "$page" || status=1
done
exit $status
