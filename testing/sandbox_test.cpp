// SPDX-License-Identifier: MIT

// The world the sandbox starts a program in, seen by a shell started in it:
// what a test then shows of a program is the program's own doing.

#include "sandbox_gtest.hpp"

#include <gtest/gtest.h>
#include <string>

namespace {

// Prints the shell's umask, working directory, open descriptors, what its
// stdin is, and where it stands in its session. The descriptors are listed
// by a plain command: a pipe of the shell's would show in the list. The signal masks are read
// by grep started in the shell's place: the shell empties its mask.
constexpr const char *report = R"sh(umask; pwd; ls /proc/$$/fd
readlink /proc/$$/fd/0 | sed 's/[0-9]*$//'
set -- $(cut -d' ' -f5-8 /proc/$$/stat)
is() { [ "$1" = "$2" ] && echo 1 || echo 0; }
echo "own_group=$(is $1 $$) leader=$(is $2 $$) tty=$(is $3 0 | tr 01 10) foreground=$(is $1 $4)")sh";

struct start_case {
	const char *name;
	void (*set)(sandbox_job &job);
	const char *stdin_is;
	const char *blocked, *ignored;
	const char *place;
};

class SandboxStart : public testing::TestWithParam<start_case> {};

TEST_P(SandboxStart, GivesTheProgramTheWorldItAskedFor)
{
	const start_case &c = GetParam();
	sandbox_job job{"/bin/sh", {"sh", "-c", report}};
	c.set(job);
	SANDBOX_RUN(r, job);
	EXPECT_EQ(r.out, std::string("0077\n/tmp\n0\n1\n2\n") + c.stdin_is + "\n" + c.place + "\n");
	EXPECT_EQ(r.err, "");
	job.path = "/usr/bin/grep";
	job.argv = {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"};
	SANDBOX_RUN(signals, job);
	EXPECT_EQ(signals.out,
		std::string("SigBlk:\t") + c.blocked + "\nSigIgn:\t" + c.ignored + "\n");
}

constexpr const char *none = "0000000000000000", *hup = "0000000000000001";

INSTANTIATE_TEST_SUITE_P(Starts, SandboxStart,
	testing::Values(start_case{"terminal_job", [](sandbox_job &) {}, "/dev/pts/", none, none,
				"own_group=1 leader=0 tty=1 foreground=1"},
		start_case{"terminal_leader",
			[](sandbox_job &j) { j.start = sandbox_start::terminal_leader; },
			"/dev/pts/", none, none, "own_group=1 leader=1 tty=1 foreground=1"},
		start_case{"own_session",
			[](sandbox_job &j) { j.start = sandbox_start::own_session; }, "/dev/null",
			none, none, "own_group=1 leader=1 tty=0 foreground=0"},
		start_case{"nohup", [](sandbox_job &j) { j.hup_ignored = true; }, "/dev/pts/", none,
			hup, "own_group=1 leader=0 tty=1 foreground=1"},
		start_case{"hup_blocked", [](sandbox_job &j) { j.hup_blocked = true; }, "/dev/pts/",
			hup, none, "own_group=1 leader=0 tty=1 foreground=1"}),
	[](const testing::TestParamInfo<start_case> &p) { return p.param.name; });

} // namespace
