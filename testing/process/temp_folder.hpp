// SPDX-License-Identifier: MIT

#ifndef TESTING_TEMP_FOLDER_HPP
#define TESTING_TEMP_FOLDER_HPP

#include <string>

/// Makes a new empty folder NAME.XXXXXX in TMPDIR, or in /tmp where TMPDIR
/// is unset or empty; its path, or empty (errno set) when it cannot.
std::string temp_folder(const std::string &name);

#endif
