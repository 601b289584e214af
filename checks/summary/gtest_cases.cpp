// SPDX-License-Identifier: MIT
// GoogleTest failures of the kinds the summary condenses to a line: a
// FAIL with the test's own message, a comparison with one, and a
// condition without one.

#include <gtest/gtest.h>
#include <string>

namespace {

std::string status()
{
	return "exit 1";
}

TEST(Cases, FailsWithItsOwnMessage)
{
	FAIL() << "the sandbox: [the run did not end within 15 s]\nand a second line";
}

TEST(Cases, ComparesAndSays)
{
	EXPECT_EQ(status(), "exit 0") << "the program said: no such file";
}

TEST(Cases, HoldsNoCondition)
{
	EXPECT_TRUE(status().empty());
}

} // namespace
