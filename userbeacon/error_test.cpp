// SPDX-License-Identifier: MIT

#include "error.hpp"
#include "proc.hpp"

#include <cerrno>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

// Checks the exact stderr text and the way of ending of each error routine. Each row pairs a small
// function that calls one routine with the text and status expected of it. The test runs that
// function in a child process, because some routines exit or abort, then compares what the child
// wrote and how it ended.
struct err_case {
	const char *name;
	int (*report)(const err_case &c); ///< runs in a child; its result is the exit status
	int length;                       ///< of the message, where the case needs one
	std::string err;
	const char *status;
};

class ErrorRoutines : public testing::TestWithParam<err_case> {};

TEST_P(ErrorRoutines, WriteOneLineAndEndAsTheyShould)
{
	proc_result r = proc_call(
		[](void *arg) {
			// The row travels as void *, so its const is cast away below and put back here.
			const err_case &c = *static_cast<const err_case *>(arg);
			return c.report(c);
		},
		const_cast<err_case *>(&GetParam()));
	EXPECT_EQ(r.err, GetParam().err);
	// Holds for stdout_first too, which points descriptor 1 at stderr's pipe.
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(status_text(r.status), GetParam().status);
}

std::string repeat(int n)
{
	return std::string(static_cast<std::size_t>(n), 'm');
}

int ret_with_errno(const err_case &)
{
	errno = ENOENT;
	err_ret("open %s", "f");
	return 0;
}

// Needs no return statement: err_sys is noreturn, and status 1 comes from its exit.
int sys_with_errno(const err_case &)
{
	errno = EACCES;
	err_sys("write %d", 7);
}

int cont_with_given(const err_case &)
{
	// Differs from the number passed, so reading errno by mistake would show ENOENT's text instead
	// of "Broken pipe".
	errno = ENOENT;
	err_cont(EPIPE, "send");
	return 0;
}

// Zero is not special: its text, "Success", is still added and the status is still 1.
int exit_with_zero(const err_case &)
{
	errno = EACCES;
	err_exit(0, "done");
}

int dump_with_errno(const err_case &)
{
	errno = EBADF;
	err_dump("read");
}

int msg_ignores_errno(const err_case &)
{
	errno = ENOENT;
	err_msg("note %s", "x");
	return 0;
}

int quit_ignores_errno(const err_case &)
{
	errno = ENOENT;
	err_quit("%s: can't fork", "prog");
}

int long_msg(const err_case &c)
{
	err_msg("%s", repeat(c.length).c_str());
	return 0;
}

int long_ret(const err_case &c)
{
	errno = ENOENT;
	err_ret("%s", repeat(c.length).c_str());
	return 0;
}

// In the C locale a wide character past ASCII cannot be encoded: the
// formatting fails and sets errno to EILSEQ, after errno was read.
const wchar_t unencodable[] = {0xe9, 0};

// Expects the "ab" before the failed conversion to be kept, followed by ENOENT's text and not
// EILSEQ's.
int ret_unencodable(const err_case &)
{
	errno = ENOENT;
	err_ret("ab%ls", unencodable);
	return 0;
}

int sys_unencodable(const err_case &)
{
	errno = EACCES;
	err_sys("ab%ls", unencodable);
}

int dump_unencodable(const err_case &)
{
	errno = EBADF;
	err_dump("ab%ls", unencodable);
}

// The message's own newline is kept and another added, which leaves an empty line.
int newline_msg(const err_case &)
{
	err_msg("line\n");
	return 0;
}

int newline_ret(const err_case &)
{
	errno = ENOENT;
	err_ret("line\n");
	return 0;
}

// stdout shares stderr's pipe, so the order of the two shows in one stream.
int stdout_first(const err_case &)
{
	(void)dup2(2, 1);
	// Stays in stdout's buffer until err_msg flushes it, which puts it ahead of the report.
	std::printf("pending ");
	err_msg("report");
	std::printf("after");
	return 0;
}

constexpr const char *enoent = ": No such file or directory\n";

// The length rows walk the 4094-character limit. At 4093 only the colon fits; at 4070 there are 24
// characters left, ": " and the first 22 of the error text; at 4094 and above no suffix fits, and
// the newline still ends the line.
INSTANTIATE_TEST_SUITE_P(Cases, ErrorRoutines,
	testing::Values(
		err_case{"ret", ret_with_errno, 0, std::string("open f") + enoent, "exit 0"},
		err_case{"sys", sys_with_errno, 0, "write 7: Permission denied\n", "exit 1"},
		err_case{"cont", cont_with_given, 0, "send: Broken pipe\n", "exit 0"},
		err_case{"exit_zero", exit_with_zero, 0, "done: Success\n", "exit 1"},
		err_case{"dump", dump_with_errno, 0, "read: Bad file descriptor\n", "signal 6"},
		err_case{"msg", msg_ignores_errno, 0, "note x\n", "exit 0"},
		err_case{"quit", quit_ignores_errno, 0, "prog: can't fork\n", "exit 1"},
		err_case{"msg_5000", long_msg, 5000, repeat(4094) + "\n", "exit 0"},
		err_case{"ret_5000", long_ret, 5000, repeat(4094) + "\n", "exit 0"},
		err_case{"ret_4094", long_ret, 4094, repeat(4094) + "\n", "exit 0"},
		err_case{"ret_4093", long_ret, 4093, repeat(4093) + ":\n", "exit 0"},
		err_case{"ret_4092", long_ret, 4092, repeat(4092) + ": \n", "exit 0"},
		err_case{"ret_4070", long_ret, 4070, repeat(4070) + ": No such file or direct\n",
			"exit 0"},
		err_case{"ret_errno_on_entry", ret_unencodable, 0, std::string("ab") + enoent,
			"exit 0"},
		err_case{"sys_errno_on_entry", sys_unencodable, 0, "ab: Permission denied\n",
			"exit 1"},
		err_case{"dump_errno_on_entry", dump_unencodable, 0, "ab: Bad file descriptor\n",
			"signal 6"},
		err_case{"msg_newline", newline_msg, 0, "line\n\n", "exit 0"},
		err_case{"ret_newline", newline_ret, 0, std::string("line\n") + enoent, "exit 0"},
		err_case{"stdout_first", stdout_first, 0, "pending report\nafter", "exit 0"}),
	[](const testing::TestParamInfo<err_case> &p) { return p.param.name; });

} // namespace
