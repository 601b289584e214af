// SPDX-License-Identifier: MIT

// What failalloc reports at exit: the blocks it gave that are still live,
// and nothing for blocks the C library allocated and the program freed.

#include "proc.hpp"

#include <gtest/gtest.h>
#include <string_view>

namespace {

struct plant_case {
	const char *what; ///< failalloc_plant's argument
	const char *err;
	const char *status;
};

class FailallocReport : public testing::TestWithParam<plant_case> {};

TEST_P(FailallocReport, CountsOnlyTheBlocksItGave)
{
	const plant_case &c = GetParam();
	proc_job job{{FAILALLOC_PLANT, c.what}, {"FAILALLOC_NTH=0"}};
	// Memcheck would report a planted leak itself: only the runs that
	// leave nothing run under it, which also sees that failalloc frees
	// its own memory.
	proc_result r = proc_run(std::string_view(c.err).empty() ? under_valgrind(job) : job);
	EXPECT_EQ(status_text(r.status), c.status);
	EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Plants, FailallocReport,
	testing::Values(plant_case{"all_freed", "", "exit 0"},
		plant_case{"leak", "failalloc: 1 blocks not freed at exit\n", "exit 98"},
		plant_case{"foreign_freed", "", "exit 0"},
		plant_case{"leak_and_foreign_freed", "failalloc: 1 blocks not freed at exit\n",
			"exit 98"},
		plant_case{"foreign_reallocated", "", "exit 0"},
		plant_case{
			"moved_and_leaked", "failalloc: 1 blocks not freed at exit\n", "exit 98"},
		plant_case{"three_of_many_left", "failalloc: 3 blocks not freed at exit\n",
			"exit 98"}),
	[](const testing::TestParamInfo<plant_case> &p) { return p.param.what; });

} // namespace
