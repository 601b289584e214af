// SPDX-License-Identifier: MIT

// What a program started by proc_run inherits from the harness: its three
// standard descriptors as the job asks, and nothing else.

#include "proc.hpp"

#include <gtest/gtest.h>

namespace {

struct wiring_case {
	const char *name;
	void (*set)(proc_job &job);
	const char *open; ///< the shell's descriptors, as ls lists them
};

class ProcRun : public testing::TestWithParam<wiring_case> {};

TEST_P(ProcRun, LeavesNothingOpenButWhatTheJobAsks)
{
	// The glob is expanded before the redirection, which the shell makes
	// by saving descriptor 2 at a number of its own. The folder it reads
	// takes the lowest free number: 3, or 1 where stdout is closed.
	proc_job job{{"/bin/sh", "-c", "cd /proc/$$/fd && echo * >&2"}};
	GetParam().set(job);
	if (std::string why = refused_here(job); !why.empty())
		GTEST_SKIP() << why;
	proc_result r = proc_run(job);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.err, GetParam().open);
}

INSTANTIATE_TEST_SUITE_P(Jobs, ProcRun,
	testing::Values(wiring_case{"plain", [](proc_job &) {}, "0 1 2 3\n"},
		wiring_case{"stdout_file", [](proc_job &j) { j.stdout_file = "/dev/full"; },
			"0 1 2 3\n"},
		wiring_case{"stdout_hung_up", [](proc_job &j) { j.stdout_hung_up = true; },
			"0 1 2 3\n"},
		wiring_case{"close_stdout", [](proc_job &j) { j.close_stdout = true; }, "0 1 2\n"}),
	[](const testing::TestParamInfo<wiring_case> &p) { return p.param.name; });

// The hung-up stdout is a terminal, one that went away: asked for its
// settings (tcgetattr, the call isatty makes), it answers EIO where a pipe
// or a file answers ENOTTY. (The programs' rows see its writes fail.)
TEST(ProcRunHungUp, StdoutIsATerminalThatHungUp)
{
	proc_job job{{"/bin/sh", "-c", "stty <&1"}};
	job.stdout_hung_up = true;
	if (std::string why = refused_here(job); !why.empty())
		GTEST_SKIP() << why;
	proc_result r = proc_run(job);
	EXPECT_EQ(status_text(r.status), "exit 1");
	EXPECT_EQ(r.err, "stty: 'standard input': Input/output error\n");
}

} // namespace
