// SPDX-License-Identifier: MIT
// Folders of the tests' own where a build daemon or a user wants them.

#include "temp_folder.hpp"

#include <cstdlib>
#include <string>

std::string temp_folder(const std::string &name)
{
	// A TMPDIR that we cannot use is an error to report, not a reason to
	// take /tmp instead.
	const char *top = std::getenv("TMPDIR");
	std::string dir =
		std::string(top != nullptr && *top != '\0' ? top : "/tmp") + "/" + name + ".XXXXXX";
	return mkdtemp(dir.data()) == nullptr ? "" : dir;
}
