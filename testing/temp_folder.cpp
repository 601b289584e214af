// SPDX-License-Identifier: MIT
// Folders of the tests' own where a build daemon or a user wants them.

#include "temp_folder.hpp"

#include <cstdlib>
#include <filesystem>

std::string temp_folder(const std::string &name)
{
	std::error_code error;
	std::filesystem::path top = std::filesystem::temp_directory_path(error);
	std::string dir = ((error ? "/tmp" : top) / (name + ".XXXXXX")).string();
	return mkdtemp(dir.data()) == nullptr ? "" : dir;
}
