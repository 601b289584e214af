// SPDX-License-Identifier: MIT
// The tests' reader of journalctl's export format, on any bytes: it never
// reads past them, and the entries it read whole, written out again (a
// value with a newline in binary form, the rest as text), read back the
// same and whole.

#include "journal_export.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

std::string exported(const std::vector<journal_entry> &entries)
{
	std::string text;
	for (const journal_entry &entry : entries) {
		for (const journal_field &f : entry) {
			if (f.value.find('\n') == std::string::npos) {
				text += f.name + "=" + f.value + "\n";
				continue;
			}
			text += f.name + "\n";
			for (std::size_t n = f.value.size(), i = 0; i < 8; ++i, n >>= 8)
				text += static_cast<char>(n & 0xff);
			text += f.value + "\n";
		}
		text += "\n";
	}
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
	journal_export read =
		journal_export_read(std::string_view(reinterpret_cast<const char *>(data), size));
	journal_export again = journal_export_read(exported(read.entries));
	if (!again.error.empty() || again.entries != read.entries)
		std::abort();
	return 0;
}
