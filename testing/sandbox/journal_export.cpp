// SPDX-License-Identifier: MIT
// journalctl's export format read exactly: a binary field's value may hold
// newlines, even empty lines, so its length, not a line, says where it ends.

#include "journal_export.hpp"

#include <cstdint>

namespace {

// A field name as journald makes one: capitals, digits and underscores
// (the export's own, such as __CURSOR, among them).
bool is_field_name(std::string_view name)
{
	if (name.empty())
		return false;
	for (char c : name)
		if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
			return false;
	return true;
}

std::string fault(std::size_t at, const std::string &why)
{
	return "byte " + std::to_string(at) + ": " + why;
}

// A binary field's value, after its name's line at at: the length, the
// bytes and a newline. Moves at past it; the fault, or empty.
std::string read_binary(
	std::string_view text, std::size_t &at, const std::string &name, journal_entry &entry)
{
	if (text.size() - at < 8)
		return fault(at, "the binary field " + name + " has no length");
	std::uint64_t length = 0;
	for (std::size_t i = 8; i-- > 0;)
		length = length << 8 | static_cast<unsigned char>(text[at + i]);
	at += 8;
	// The value and its newline must both be there.
	if (length >= text.size() - at)
		return fault(at,
			"the binary field " + name + " is cut short: " + std::to_string(length) +
				" bytes, and " + std::to_string(text.size() - at) + " left");
	auto size = static_cast<std::size_t>(length); // less than the text's size
	if (text[at + size] != '\n')
		return fault(at + size, "no newline after the binary field " + name);
	entry.push_back({name, std::string(text.substr(at, size))});
	at += size + 1;
	return "";
}

// The field at at, which is no empty line: NAME=value, or a binary one.
std::string read_field(std::string_view text, std::size_t &at, journal_entry &entry)
{
	std::size_t end = text.find('\n', at);
	if (end == std::string_view::npos)
		return fault(at, "a field without its newline");
	std::string_view line = text.substr(at, end - at);
	std::size_t eq = line.find('=');
	if (!is_field_name(line.substr(0, eq)))
		return fault(at, "no field name at the start of the line");
	std::string name(line.substr(0, eq));
	at = end + 1;
	if (eq == std::string_view::npos)
		return read_binary(text, at, name, entry);
	entry.push_back({name, std::string(line.substr(eq + 1))});
	return "";
}

} // namespace

journal_export journal_export_read(std::string_view text)
{
	journal_export read;
	journal_entry entry;
	std::size_t at = 0;
	while (at < text.size() && read.error.empty()) {
		if (text[at] != '\n') {
			read.error = read_field(text, at, entry);
		} else if (entry.empty()) {
			read.error = fault(at, "an empty line outside an entry");
		} else {
			read.entries.push_back(std::move(entry));
			entry.clear();
			++at;
		}
	}
	if (read.error.empty() && !entry.empty())
		read.error = fault(at, "the last entry has no empty line after it");
	return read;
}

std::optional<std::string> journal_value(const journal_entry &entry, std::string_view name)
{
	std::optional<std::string> value;
	for (const journal_field &f : entry) {
		if (f.name != name)
			continue;
		if (value)
			return std::nullopt;
		value = f.value;
	}
	return value;
}
