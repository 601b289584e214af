// SPDX-License-Identifier: MIT
// journal_lines [FILE]: journalctl's export format, from FILE or stdin,
// written out with one line to each field, NAME=value, and an empty line
// after each entry. In a value, a backslash and each byte below 0x20 or of
// 0x7f are written as \\ and \xHH, so that no value can end a field or an
// entry, or make one: what a shell reads by lines is each record, whole.
// Exits 1, saying where, when the input breaks the format or cannot be
// read or written.

#include "journal_export.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string escaped(const std::string &value)
{
	std::string out;
	for (char c : value) {
		auto byte = static_cast<unsigned char>(c);
		if (c == '\\') {
			out += "\\\\";
		} else if (byte < 0x20 || byte == 0x7f) {
			char hex[5];
			(void)std::snprintf(hex, sizeof hex, "\\x%02x", byte);
			out += hex;
		} else {
			out += c;
		}
	}
	return out;
}

// A short read is the end of the file or an error, and ends the reading.
bool read_all(std::FILE *in, std::string &text)
{
	char buf[65536];
	std::size_t n = sizeof buf;
	while (n == sizeof buf) {
		n = std::fread(buf, 1, sizeof buf, in);
		text.append(buf, n);
	}
	return std::ferror(in) == 0;
}

} // namespace

int main(int argc, char *argv[])
{
	if (argc > 2) {
		(void)std::fputs("usage: journal_lines [FILE]\n", stderr);
		return 2;
	}
	bool named = argc == 2;
	const char *name = named ? argv[1] : "stdin";
	std::FILE *in = named ? std::fopen(argv[1], "rb") : stdin;
	std::string text;
	bool read_whole = in != nullptr && read_all(in, text);
	int error = errno;
	if (named && in != nullptr)
		(void)std::fclose(in);
	if (!read_whole) {
		(void)std::fprintf(stderr, "journal_lines: %s: %s\n", name, std::strerror(error));
		return 1;
	}
	journal_export read = journal_export_read(text);
	if (!read.error.empty()) {
		(void)std::fprintf(stderr, "journal_lines: not journalctl's export format: %s\n",
			read.error.c_str());
		return 1;
	}
	for (const journal_entry &entry : read.entries) {
		for (const journal_field &f : entry)
			(void)std::printf("%s=%s\n", f.name.c_str(), escaped(f.value).c_str());
		(void)std::putchar('\n');
	}
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		std::perror("journal_lines: stdout");
		return 1;
	}
	return 0;
}
