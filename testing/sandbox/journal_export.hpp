// SPDX-License-Identifier: MIT

#ifndef TESTING_JOURNAL_EXPORT_HPP
#define TESTING_JOURNAL_EXPORT_HPP

#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One field of a journal entry, as journalctl's export format gives it.
struct journal_field {
	std::string name;
	std::string value;
	bool operator==(const journal_field &) const = default;
};

/// A journal entry's fields, in the order written; a name may repeat.
using journal_entry = std::vector<journal_field>;

/// What journal_export_read made of a text.
struct journal_export {
	std::vector<journal_entry> entries{}; ///< every entry read whole
	std::string error{}; ///< where and why the text breaks the format; empty if it does not
};

/// Reads journalctl's export format: a field is NAME=value and a newline, or
/// in binary form NAME, a newline, the value's length as 64-bit little
/// endian, the value and a newline; an empty line ends each entry. Reading
/// stops at the first fault: a binary value longer than what is left, a
/// field without its newline, an entry without its empty line, a bad name.
journal_export journal_export_read(std::string_view text);

/// The value of the field called name, where the entry has one such field
/// only; none where it has none or more.
std::optional<std::string> journal_value(const journal_entry &entry, std::string_view name);

#endif
