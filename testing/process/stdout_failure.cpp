// SPDX-License-Identifier: MIT

#include "stdout_failure.hpp"

std::vector<write_case> stdout_failures(const char *path, const std::string &name)
{
	std::string prefix = name + ": write error: ";
	// On a terminal the lines go out one by one and fail as they go; only
	// the stream's error flag is left to tell at the end.
	return {{"full", {{path}, {}, "/dev/full"}, prefix + "No space left on device\n"},
		{"closed", {{path}, {}, {}, true}, prefix + "Bad file descriptor\n"},
		{"hung_up_terminal", {{path}, {}, {}, false, true},
			prefix + "Input/output error\n"}};
}

std::string write_case_name(const testing::TestParamInfo<write_case> &info)
{
	return info.param.name;
}

TEST_P(StdoutFailure, EndsWithStatusOne)
{
	if (std::string why = refused_here(GetParam().job); !why.empty())
		GTEST_SKIP() << why;
	proc_result r = proc_run(GetParam().job);
	EXPECT_EQ(status_text(r.status), "exit 1");
	EXPECT_EQ(r.err, GetParam().err);
}
