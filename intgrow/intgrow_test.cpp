// SPDX-License-Identifier: MIT

#include "proc.hpp"
#include "stdout_failure.hpp"

#include <gtest/gtest.h>

namespace {

constexpr const char *full_output = "Adding values 1 9 3 1\n1, 9, 3, 1\n";

TEST(Intgrow, PrintsTheAnnouncementAndTheValues)
{
	proc_result r = proc_run({{INTGROW}});
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, full_output);
	EXPECT_EQ(r.err, "");
}

struct failure_case {
	long nth;
	const char *out;
	const char *err;
	const char *status;
};

class IntgrowAllocFailure : public testing::TestWithParam<failure_case> {};

// Each allocation the run makes, failed in turn: never a partial line with
// status 0, and nothing left allocated on the way out.
TEST_P(IntgrowAllocFailure, StopsWithStatusOneAndLeaksNothing)
{
	const failure_case &c = GetParam();
	proc_result r = proc_run_failing(INTGROW_FAILALLOC, c.nth);
	EXPECT_EQ(status_text(r.status), c.status);
	EXPECT_EQ(r.out, c.out);
	EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(EachCall, IntgrowAllocFailure,
	testing::Values(failure_case{1, "", "dia_creat: malloc error\n", "exit 1"},
		failure_case{2, "Adding values 1 9 3 1\n", "dia_add: malloc error\n", "exit 1"},
		failure_case{3, "Adding values 1 9 3 1\n", "dia_add: realloc error\n", "exit 1"},
		failure_case{4, "Adding values 1 9 3 1\n", "dia_add: realloc error\n", "exit 1"}));

// The run makes four allocations: a fifth that would fail is never asked for.
TEST(Intgrow, RunsWholeWhenOnlyAFifthAllocationWouldFail)
{
	proc_result r = proc_run_failing(INTGROW_FAILALLOC, 5);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, full_output);
	EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Intgrow, StdoutFailure,
	testing::ValuesIn(stdout_failures(INTGROW, "intgrow")), write_case_name);

} // namespace
