// SPDX-License-Identifier: MIT

#include "failalloc.hpp"
#include "growth_case.hpp"
#include "proc.hpp"
#include "stdout_failure.hpp"
#include "wordgrow.hpp"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> walk(const dvVector *v)
{
	std::vector<std::string> words;
	for (char **p = v->list; *p != nullptr; p++)
		words.emplace_back(*p);
	return words;
}

TEST(DvAdd, GrowsAtTheSecondThirdFifthAndNinthAppend)
{
	// Slots after each append; the block holds one pointer more.
	const std::int32_t slots_after[] = {1, 2, 4, 4, 8, 8, 8, 8, 16, 16};
	dvVector *v = dvInit();
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->nSlots, 1);
	EXPECT_EQ(v->nUsed, 0);
	std::vector<std::string> expected;
	for (int i = 0; i < 10; i++) {
		expected.push_back("w" + std::to_string(i));
		EXPECT_EQ(dvAdd(v, strdup(expected.back().c_str())), i + 1);
		EXPECT_EQ(v->nSlots, slots_after[i]) << "after append " << i + 1;
	}
	EXPECT_EQ(walk(v), expected);
	dvDestroy(v);
}

TEST(DvInit, GivesAnEmptyList)
{
	dvVector *v = dvInit();
	ASSERT_NE(v, nullptr);
	EXPECT_EQ(v->list[0], nullptr);
	EXPECT_EQ(v->list[1], nullptr);
	dvDestroy(v);
}

TEST(DvAdd, NullStringCountsButTheNextStringTakesItsSlot)
{
	dvVector *v = dvInit();
	EXPECT_EQ(dvAdd(v, strdup("a")), 1);
	EXPECT_EQ(dvAdd(v, nullptr), 2);
	EXPECT_EQ(walk(v), std::vector<std::string>{"a"});
	EXPECT_EQ(dvAdd(v, strdup("b")), 3);
	EXPECT_EQ(v->nSlots, 4);
	EXPECT_EQ(walk(v), (std::vector<std::string>{"a", "b"}));
	dvDestroy(v); // the sanitizer build sees every string freed once
}

TEST(DvAdd, FailedGrowthChangesNothingAndLeavesTheStringWithTheCaller)
{
	dvVector *v = dvInit();
	dvAdd(v, strdup("kept"));
	char **block = v->list;
	char *mine = strdup("mine");
	failalloc_arm(1);
	EXPECT_EQ(dvAdd(v, mine), -1);
	EXPECT_EQ(v->list, block);
	EXPECT_EQ(v->nSlots, 1);
	EXPECT_EQ(v->nUsed, 1);
	EXPECT_EQ(walk(v), std::vector<std::string>{"kept"});
	std::free(mine);
	EXPECT_EQ(dvAdd(v, strdup("later")), 2);
	dvDestroy(v);
}

class DvGrowthNearTheCap : public testing::TestWithParam<growth_case> {};

// A record that claims a full block of that many slots over a small real
// one. The realloc it asks for is recorded and failed, so nothing of that
// size is allocated; past 2^30 slots the pointer count would pass
// INT32_MAX, and no realloc is asked for.
TEST_P(DvGrowthNearTheCap, AsksForTheTrueByteCountOrRefusesAtTheCap)
{
	const growth_case &c = GetParam();
	char word[] = "x";
	char *block[2] = {word, nullptr};
	dvVector v{block, c.slots, c.slots};
	failalloc_arm(1);
	EXPECT_EQ(dvAdd(&v, word), -1);
	EXPECT_EQ(failalloc_count(), c.calls);
	EXPECT_EQ(failalloc_last_size(), c.bytes);
	EXPECT_EQ(v.list, block);
	EXPECT_EQ(v.nSlots, c.slots);
	EXPECT_EQ(v.nUsed, c.slots);
	EXPECT_EQ(block[1], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Slots, DvGrowthNearTheCap,
	testing::Values(growth_to("from_2_28", std::int32_t{1} << 28, (std::uint64_t{1} << 29) + 1,
				sizeof(char *)),
		growth_to("from_2_29", std::int32_t{1} << 29, (std::uint64_t{1} << 30) + 1,
			sizeof(char *)),
		growth_to("below_2_30", (std::int32_t{1} << 30) - 1, (std::uint64_t{1} << 31) - 1,
			sizeof(char *)),
		refused("at_2_30", std::int32_t{1} << 30)),
	[](const testing::TestParamInfo<growth_case> &p) { return p.param.name; });

TEST(DvDestroy, AcceptsNull)
{
	dvDestroy(nullptr);
}

class DvInitFailure : public testing::TestWithParam<long> {};

// The sanitizer build's leak check shows the record is not left behind.
TEST_P(DvInitFailure, GivesNullAndKeepsNothing)
{
	failalloc_arm(GetParam());
	EXPECT_EQ(dvInit(), nullptr);
	EXPECT_EQ(failalloc_count(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(RecordThenBlock, DvInitFailure, testing::Values(1L, 2L));

constexpr const char *full_output = "first string\nsecond string\nthird string\n";

TEST(Wordgrow, PrintsTheThreeStrings)
{
	proc_result r = proc_run({{WORDGROW}});
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, full_output);
	EXPECT_EQ(r.err, "");
}

class WordgrowAllocFailure : public testing::TestWithParam<long> {};

// The run's seven allocations (record, block, then a copy per string and the
// growth at the second and third append), failed in turn. The copy that a
// failed append leaves with main is still on main's frame when exit runs, so
// the sanitizer build cannot see it leak: these valgrind runs of the
// optimised build are what catch it.
TEST_P(WordgrowAllocFailure, StopsWithStatusOneAndLeaksNothing)
{
	proc_result r = proc_run_failing(WORDGROW_FAILALLOC, GetParam());
	EXPECT_EQ(status_text(r.status), "exit 1");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "wordgrow: out of memory\n");
}

INSTANTIATE_TEST_SUITE_P(EachCall, WordgrowAllocFailure, testing::Range(1L, 8L));

// The run makes seven allocations: an eighth that would fail is never asked for.
TEST(Wordgrow, RunsWholeWhenOnlyAnEighthAllocationWouldFail)
{
	proc_result r = proc_run_failing(WORDGROW_FAILALLOC, 8);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, full_output);
	EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Wordgrow, StdoutFailure,
	testing::ValuesIn(stdout_failures(WORDGROW, "wordgrow")), write_case_name);

} // namespace
