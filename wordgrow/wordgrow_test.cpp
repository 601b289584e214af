// SPDX-License-Identifier: MIT

#include "failalloc.hpp"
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

// A record that claims 2^30 full slots over a small real block: the pointer
// count would pass INT32_MAX, so the append fails before any allocation.
TEST(DvAdd, RefusesToGrowPastTwoToTheThirtySlots)
{
	char word[] = "x";
	char *block[2] = {word, nullptr};
	dvVector v{block, std::int32_t{1} << 30, std::int32_t{1} << 30};
	failalloc_arm(0);
	EXPECT_EQ(dvAdd(&v, word), -1);
	EXPECT_EQ(failalloc_count(), 0);
	EXPECT_EQ(v.list, block);
	EXPECT_EQ(v.nSlots, std::int32_t{1} << 30);
	EXPECT_EQ(v.nUsed, std::int32_t{1} << 30);
	EXPECT_EQ(block[1], nullptr);
}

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
// growth at the second and third append), failed in turn.
TEST_P(WordgrowAllocFailure, StopsWithStatusOneAndLeaksNothing)
{
	proc_job job{{WORDGROW_FAILALLOC}, {"FAILALLOC_NTH=" + std::to_string(GetParam())}};
	proc_result r = proc_run(under_valgrind(job));
	if (GetParam() > 7) {
		EXPECT_EQ(status_text(r.status), "exit 0");
		EXPECT_EQ(r.out, full_output);
		EXPECT_EQ(r.err, "");
		return;
	}
	EXPECT_EQ(status_text(r.status), "exit 1");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "wordgrow: out of memory\n");
}

INSTANTIATE_TEST_SUITE_P(EachCall, WordgrowAllocFailure, testing::Range(1L, 9L));

INSTANTIATE_TEST_SUITE_P(Wordgrow, StdoutFailure,
	testing::ValuesIn(stdout_failures(WORDGROW, "wordgrow")), write_case_name);

} // namespace
