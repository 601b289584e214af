// SPDX-License-Identifier: MIT
// The error routines' line: the input is an argument, never the format, of
// err_msg or err_cont with any error number. The line must be the message,
// then the error text, cut to 4094 characters, then one newline.

#include "capture.hpp"
#include "error.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	if (size < 5)
		return 0;
	int error;
	std::memcpy(&error, data, sizeof error);
	bool with_text = data[4] & 1;
	// The message ends at the first NUL, as a C string does.
	std::string msg(reinterpret_cast<const char *>(data + 5), size - 5);
	msg = msg.c_str();
	std::string line = capture(stderr, [&] {
		if (with_text)
			err_cont(error, "%s", msg.c_str());
		else
			err_msg("%s", msg.c_str());
	});
	std::string full = with_text ? msg + ": " + std::strerror(error) : msg;
	if (line != full.substr(0, 4094) + "\n")
		std::abort();
	return 0;
}
