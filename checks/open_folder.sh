# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced. open_folder NAME prints a new folder in /tmp that every user can
# reach, for a check whose TMPDIR is closed to the user it hands work to.
# Its name starts with SMALLTOOLS_OPEN_PREFIX, which CTest gives the checks
# (a name of the build folder's own), and the fixtures that empty the tests'
# TMPDIR remove such folders too: after a run even where CTest's time-out
# killed the check, with SIGKILL, which no trap of the check's sees.
open_folder() {
  made=$(mktemp -d "${SMALLTOOLS_OPEN_PREFIX:-/tmp/smalltools}-$1.XXXXXX")
  chmod 755 "$made"
  printf '%s\n' "$made"
}
