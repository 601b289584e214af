#!/bin/sh
# Passes when mandoc finds no warning in any manual page.
cd "$1" || exit 1
status=0
for page in */*.1; do
  mandoc -T lint -W warning "$page" || status=1
done
exit $status
