# SPDX-License-Identifier: MIT
# shellcheck shell=sh
# Sourced by the checks that run lintian. debian/control's Standards-Version
# is the Policy that Debian 13's lintian knows as current (and unstable's
# knows), where the package goes; Debian 12's lintian knows Policy up to
# 4.6.2 and calls a later one newer-standards-version, a warning.
# lintian_policy_args FILE prints the options for lintian on FILE: where
# this lintian says so and its newest Policy is older than Debian 13's, the
# option that leaves out that one tag, with a note on stderr saying why;
# else nothing, so that a lintian of Debian 13 or later still finds a
# Standards-Version no Policy has.
lintian_policy_args() {
  debian13_policy=4.7.2
  hint=$(lintian --tags newer-standards-version "$1" 2>/dev/null |
    sed -n 's/.* newer-standards-version \([^ ]*\) (current is \([^)]*\))$/\1 \2/p')
  [ -n "$hint" ] || return 0
  current=${hint#* }
  dpkg --compare-versions "$current" lt "$debian13_policy" || return 0
  echo "note: newer-standards-version left out: this lintian ($(lintian --version)) knows" \
    "Policy up to $current, older than Debian 13's $debian13_policy; debian/control says ${hint% *}" >&2
  echo "--suppress-tags newer-standards-version"
}
