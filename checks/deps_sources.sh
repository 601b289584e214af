#!/bin/sh
# SPDX-License-Identifier: MIT
# Prints, as sources.list lines, the entries of this machine's apt sources
# (sources.list and sources.list.d, one-line and deb822 alike, as apt reads
# them) that are Debian's and of the release the machine runs: the suite
# that /etc/os-release names (VERSION_CODENAME), its -updates and its
# -security, with their Debian components. An entry is Debian's where the
# Release file that apt keeps for it says "Origin: Debian"; where apt has
# none, where its address ends in /debian or /debian-security. A suite
# counts by the name the entry gives or the codename its Release file
# gives. Fails, saying why, where the machine's suite itself has none.
set -eu
# shellcheck disable=SC1091 # the machine's own
codename=$(. /etc/os-release && echo "${VERSION_CODENAME-}")
[ -n "$codename" ] || { echo "/etc/os-release names no VERSION_CODENAME" >&2; exit 1; }
# First what apt read from the Release files it has (address, suite,
# codename, origin), then every entry's address, suite and components.
{
  # shellcheck disable=SC2016 # apt expands them
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(CODENAME) $(ORIGIN)' 'Identifier: Packages'
  echo --
  # shellcheck disable=SC2016 # apt expands them
  apt-get indextargets --no-release-info --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
    'Target-Of: deb' 'Identifier: Packages'
} | awk -v codename="$codename" '
  BEGIN {
    split("main contrib non-free non-free-firmware", list, " ")
    for (i in list) debian_component[list[i]] = 1
    split("-updates -security", list, " ")
    for (i in list) ours[codename list[i]] = 1
    ours[codename] = 1
  }
  !entries_now && $0 == "--" { entries_now = 1; next }
  !entries_now {
    key = $1 " " $2
    named[key] = $3
    origin[key] = $0
    sub(/^[^ ]+ [^ ]+ [^ ]* ?/, "", origin[key])
    next
  }
  {
    key = $1 " " $2
    if (key in origin) debian = origin[key] == "Debian"
    else debian = $1 ~ /\/debian(-security)?\/?$/
    if (!debian || !($3 in debian_component)) next
    if (!($2 in ours) && !(named[key] in ours)) next
    if (!(key in components)) { order[++entries] = key; components[key] = "" }
    if ($2 == codename || named[key] == codename) found = 1
    if (!index(components[key] " ", " " $3 " ")) components[key] = components[key] " " $3
  }
  END {
    if (!found) {
      print "the machine\047s apt sources have no Debian entry for " codename > "/dev/stderr"
      exit 1
    }
    for (i = 1; i <= entries; i++) print "deb " order[i] components[order[i]]
  }'
