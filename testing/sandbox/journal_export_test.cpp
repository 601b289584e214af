// SPDX-License-Identifier: MIT

// journalctl's export format, binary fields among the text ones: a value's
// newlines and empty lines neither end an entry nor make fields of their
// own, and a text cut short is said to be so, never read past its end;
// and journal_lines, which writes what it read one line to each field.

#include "journal_export.hpp"
#include "proc.hpp"
#include "temp_folder.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>

using namespace std::string_literals;

void PrintTo(const journal_field &f, std::ostream *os)
{
	*os << testing::PrintToString(f.name) << "=" << testing::PrintToString(f.value);
}

namespace {

// A field in binary form, as journalctl writes one: the name, a newline,
// the length (64-bit little endian), the value, a newline.
std::string binary(const std::string &name, const std::string &value)
{
	std::string length;
	for (std::size_t n = value.size(), i = 0; i < 8; ++i, n >>= 8)
		length += static_cast<char>(n & 0xff);
	return name + "\n" + length + value + "\n";
}

// The record as a stock Debian 12 with AppArmor holds it: journald's
// _SELINUX_CONTEXT "unconfined\n", byte for byte as journalctl writes it,
// and a message of two lines.
std::string apparmor_record()
{
	return "__CURSOR=s=3f;i=1\n"
	       "_TRANSPORT=syslog\n"
	       "PRIORITY=3\n"
	       "SYSLOG_FACILITY=3\n"
	       "SYSLOG_IDENTIFIER=userbeacon\n"
	       "_SELINUX_CONTEXT\n\x0b\0\0\0\0\0\0\0unconfined\n\n"s +
		binary("MESSAGE", "User: root\nand a second line") + "_PID=4\n\n";
}

journal_entry apparmor_entry()
{
	return {{"__CURSOR", "s=3f;i=1"}, {"_TRANSPORT", "syslog"}, {"PRIORITY", "3"},
		{"SYSLOG_FACILITY", "3"}, {"SYSLOG_IDENTIFIER", "userbeacon"},
		{"_SELINUX_CONTEXT", "unconfined\n"}, {"MESSAGE", "User: root\nand a second line"},
		{"_PID", "4"}};
}

struct read_case {
	const char *name;
	std::string text;
	std::vector<journal_entry> entries; ///< those read whole
	const char *error;                  ///< empty: the text is read whole
};

void PrintTo(const read_case &c, std::ostream *os)
{
	*os << c.name;
}

class JournalExport : public testing::TestWithParam<read_case> {};

TEST_P(JournalExport, ReadsEachEntryWholeAndStopsAtAFault)
{
	const read_case &c = GetParam();
	journal_export read = journal_export_read(c.text);
	EXPECT_EQ(read.entries, c.entries);
	EXPECT_EQ(read.error, c.error);
}

// The length of the value "unconfined\n", as journalctl writes it.
std::string selinux_length()
{
	return "\x0b\0\0\0\0\0\0\0"s;
}

INSTANTIATE_TEST_SUITE_P(Texts, JournalExport,
	testing::Values(read_case{"binary_selinux_context_and_message", apparmor_record(),
				{apparmor_entry()}, ""},
		read_case{"two_entries", apparmor_record() + "MESSAGE=next\n_PID=5\n\n",
			{apparmor_entry(), {{"MESSAGE", "next"}, {"_PID", "5"}}}, ""},
		// A value that looks like an entry's end and more fields.
		read_case{"binary_value_holding_fields",
			binary("MESSAGE", "a\n\nMESSAGE=faked\n_PID=1\n\n") + "_PID=7\n\n",
			{{{"MESSAGE", "a\n\nMESSAGE=faked\n_PID=1\n\n"}, {"_PID", "7"}}}, ""},
		read_case{"equals_sign_in_a_value", "MESSAGE=a=b\n\n", {{{"MESSAGE", "a=b"}}}, ""},
		read_case{"empty_values", "MESSAGE=\n" + binary("EMPTY", "") + "\n",
			{{{"MESSAGE", ""}, {"EMPTY", ""}}}, ""},
		read_case{
			"nul_bytes", binary("DATA", "a\0b\0"s) + "\n", {{{"DATA", "a\0b\0"s}}}, ""},
		read_case{"a_name_twice", "A=1\nA=2\n\n", {{{"A", "1"}, {"A", "2"}}}, ""},
		read_case{"nothing", "", {}, ""},
		// Faults: what came whole before one is kept.
		read_case{"cut_inside_a_binary_value",
			"A=1\n\n_SELINUX_CONTEXT\n" + selinux_length() + "uncon", {{{"A", "1"}}},
			"byte 30: the binary field _SELINUX_CONTEXT is cut short: 11 bytes, and 5 "
			"left"},
		read_case{"cut_after_a_binary_value",
			"_SELINUX_CONTEXT\n" + selinux_length() + "unconfined\n", {},
			"byte 25: the binary field _SELINUX_CONTEXT is cut short: 11 bytes, and 11 "
			"left"},
		read_case{"cut_inside_a_length", "MESSAGE\n\x05\0\0"s, {},
			"byte 8: the binary field MESSAGE has no length"},
		read_case{"length_past_any_text", "MESSAGE\n" + std::string(8, '\xff') + "x\n\n",
			{},
			"byte 16: the binary field MESSAGE is cut short: 18446744073709551615 "
			"bytes, and 3 left"},
		read_case{"value_longer_than_its_length",
			"_SELINUX_CONTEXT\n\x03\0\0\0\0\0\0\0unconfined\n\n"s, {},
			"byte 28: no newline after the binary field _SELINUX_CONTEXT"},
		read_case{"field_without_its_newline", "A=1\n\nMESSAGE=x", {{{"A", "1"}}},
			"byte 5: a field without its newline"},
		read_case{"entry_without_its_empty_line", "A=1\n\nMESSAGE=x\n", {{{"A", "1"}}},
			"byte 15: the last entry has no empty line after it"},
		read_case{"empty_line_outside_an_entry", "A=1\n\n\n", {{{"A", "1"}}},
			"byte 5: an empty line outside an entry"},
		read_case{
			"no_name", "=x\n\n", {}, "byte 0: no field name at the start of the line"},
		read_case{"not_a_name", "A=1\nmessage=x\n\n", {},
			"byte 4: no field name at the start of the line"}),
	[](const testing::TestParamInfo<read_case> &p) { return p.param.name; });

struct lines_case {
	const char *name;
	std::string text;
	const char *status;
	const char *out;
	const char *err;
};

void PrintTo(const lines_case &c, std::ostream *os)
{
	*os << c.name;
}

class JournalLines : public testing::TestWithParam<lines_case> {};

TEST_P(JournalLines, WritesEachFieldOnALineOrSaysWhereTheTextBreaks)
{
	const lines_case &c = GetParam();
	std::string dir = temp_folder("journal-lines");
	ASSERT_NE(dir, "");
	std::ofstream(dir + "/export", std::ios::binary) << c.text;
	proc_result r = proc_run({{JOURNAL_LINES, dir + "/export"}});
	std::filesystem::remove_all(dir);
	EXPECT_EQ(status_text(r.status), c.status);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Texts, JournalLines,
	testing::Values(
		// A backslash of the value's own stays apart from the escapes.
		lines_case{"escapes_newlines_and_backslashes",
			apparmor_record() + binary("PATH", "a\\x0a\x7f\t\xc3\xa9") + "\n", "exit 0",
			"__CURSOR=s=3f;i=1\n_TRANSPORT=syslog\nPRIORITY=3\nSYSLOG_FACILITY=3\n"
			"SYSLOG_IDENTIFIER=userbeacon\n_SELINUX_CONTEXT=unconfined\\x0a\n"
			"MESSAGE=User: root\\x0aand a second line\n_PID=4\n\n"
			"PATH=a\\\\x0a\\x7f\\x09\xc3\xa9\n\n",
			""},
		lines_case{"nothing", "", "exit 0", "", ""},
		lines_case{"a_text_cut_short", "_SELINUX_CONTEXT\n" + selinux_length() + "uncon",
			"exit 1", "",
			"journal_lines: not journalctl's export format: byte 25: the binary field "
			"_SELINUX_CONTEXT is cut short: 11 bytes, and 5 left\n"}),
	[](const testing::TestParamInfo<lines_case> &p) { return p.param.name; });

} // namespace
