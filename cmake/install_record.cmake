# SPDX-License-Identifier: MIT
# Run by the first install rule: records which of the folders that an
# install fills were there before it, so that scripts/uninstall removes only
# the folders the install made. The first install into a place records it;
# a later one into the same place keeps that record. A staged install (one
# with DESTDIR, as the Debian package build's or scripts/uninstall's own
# scratch one) is never uninstalled, and records nothing.
# Needs RECORD_DIR and FOLDERS (relative to the prefix, "." the prefix
# itself).
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(dest "${CMAKE_INSTALL_PREFIX}")
string(MD5 key "${dest}")
set(record "${RECORD_DIR}/${key}")
if(NOT EXISTS "${record}")
  set(lines "${dest}\n")
  foreach(folder IN LISTS FOLDERS)
    if(IS_DIRECTORY "${dest}/${folder}")
      string(APPEND lines "${folder}\n")
    endif()
  endforeach()
  file(WRITE "${record}" "${lines}")
endif()
