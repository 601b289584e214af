// SPDX-License-Identifier: MIT

// What failalloc reports at exit: the blocks it gave that are still live,
// one that the C library refused to grow among them, and nothing for
// blocks the C library allocated and the program freed.

#include "proc.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace {

struct plant_case {
	const char *what; ///< failalloc_plant's argument
	const char *err;
	const char *status;
};

// err without the warning that AddressSanitizer, where it runs, gives for a
// size it refuses: the C library refuses in silence.
std::string without_asan_refusal(std::string_view err)
{
	std::string kept;
	// Each line with its newline; the last may have none.
	for (std::size_t at = 0, end = 0; at < err.size(); at = end) {
		end = std::min(err.find('\n', at), err.size() - 1) + 1;
		std::string_view line = err.substr(at, end - at);
		if (line.find("WARNING: AddressSanitizer failed to allocate") == line.npos)
			kept += line;
	}
	return kept;
}

class FailallocReport : public testing::TestWithParam<plant_case> {};

TEST_P(FailallocReport, CountsOnlyTheBlocksItGave)
{
	const plant_case &c = GetParam();
	// AddressSanitizer, where it runs, gives null for a size it refuses,
	// as the C library does, instead of stopping the program.
	proc_job job{{FAILALLOC_PLANT, c.what},
		{"FAILALLOC_NTH=0", asan_options_with("allocator_may_return_null=1")}};
	// Memcheck would report a planted leak itself: only the runs that
	// leave nothing run under it, which also sees that failalloc frees
	// its own memory.
	proc_result r = proc_run(std::string_view(c.err).empty() ? under_valgrind(job) : job);
	EXPECT_EQ(status_text(r.status), c.status);
	EXPECT_EQ(without_asan_refusal(r.err), c.err);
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
		plant_case{
			"refused_and_leaked", "failalloc: 1 blocks not freed at exit\n", "exit 98"},
		plant_case{"three_of_many_left", "failalloc: 3 blocks not freed at exit\n",
			"exit 98"}),
	[](const testing::TestParamInfo<plant_case> &p) { return p.param.what; });

} // namespace
