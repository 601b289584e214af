# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced. scaled N prints N times SMALLTOOLS_TIME_FACTOR (1 where unset or
# empty): how long, or how many tries, a time limit that is N on a fast
# machine lasts here (cmake/time_factor.cmake). A factor that is no whole
# number from 1 to 1000 fails, as the tests' own time-outs were made with
# another. limit_text S prints how a message names a limit of S seconds, as
# scaled: with the setting that makes it longer.
scaled() {
  factor=${SMALLTOOLS_TIME_FACTOR:-1}
  case $factor in
    [1-9] | [1-9][0-9] | [1-9][0-9][0-9] | 1000) ;;
    *)
      echo "SMALLTOOLS_TIME_FACTOR must be a whole number from 1 to 1000: '$factor'" >&2
      return 1
      ;;
  esac
  echo $(($1 * factor))
}
limit_text() {
  echo "$1 s (SMALLTOOLS_TIME_FACTOR at configure raises it)"
}
