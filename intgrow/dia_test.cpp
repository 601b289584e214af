// SPDX-License-Identifier: MIT

#include "dia.hpp"
#include "failalloc.hpp"
#include "growth_case.hpp"
#include "proc.hpp"

#include <climits>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Checks the integer array's growth, printing and failure paths against exact results, slot counts
// and messages. Cases that look at output pass a function to proc_call and compare the out, err
// and status it gives back. Failures are armed right before the step under test, because the count
// of allocations starts at the arming; show then prints the record, so a failed append and its
// retry can be compared as text.
dia_array *filled(const std::vector<int> &values)
{
	dia_array *a = dia_creat();
	for (int v : values)
		dia_add(a, v);
	return a;
}

// Prints what a test needs to see of an array after the step under test.
void show(const char *what, int result, const dia_array *a)
{
	std::printf("%s=%d used=%d slots=%d: ", what, result, a->n_used, a->n_slots);
	(void)std::fflush(stdout);
	// Ends its line only when there are values, so the bar printed next follows the colon directly
	// for an empty array and stands on its own line otherwise.
	dia_print(a);
	std::printf("|\n");
}

TEST(DiaAdd, GrowsByDoublingAtTheSecondThirdFifthAndNinthAppend)
{
	// Entry i is the slot count after append i + 1. It changes where the append finds the block
	// full: with 4 slots used, the fifth append (i = 4) moves it to 8.
	const std::int32_t slots_after[] = {
		1, 2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16, 16, 32};
	dia_array *a = dia_creat();
	ASSERT_NE(a, nullptr);
	EXPECT_EQ(a->n_slots, 0);
	EXPECT_EQ(a->vals, nullptr);
	for (int i = 0; i < 17; i++) {
		EXPECT_EQ(dia_add(a, i * 7 - 50), i + 1);
		EXPECT_EQ(a->n_slots, slots_after[i]) << "after append " << i + 1;
	}
	for (int i = 0; i < 17; i++)
		EXPECT_EQ(a->vals[i], i * 7 - 50);
	dia_free(a);
}

struct print_case {
	std::vector<int> values;
	const char *line;
};

class DiaPrint : public testing::TestWithParam<print_case> {};

TEST_P(DiaPrint, WritesOneCommaSeparatedLine)
{
	proc_result r = proc_call(
		[](void *arg) {
			dia_array *a = filled(static_cast<const print_case *>(arg)->values);
			dia_print(a);
			dia_free(a);
			return 0;
		},
		const_cast<print_case *>(&GetParam()));
	EXPECT_EQ(r.out, GetParam().line);
	EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Values, DiaPrint,
	testing::Values(print_case{{}, ""}, print_case{{42}, "42\n"},
		print_case{{1, 9, 3, 1}, "1, 9, 3, 1\n"}, print_case{{-5, 0, -1}, "-5, 0, -1\n"},
		print_case{{INT_MIN, INT_MAX}, "-2147483648, 2147483647\n"}));

TEST(DiaAdd, NullArrayGivesMinusOneSilently)
{
	proc_result r =
		proc_call([](void *) { return dia_add(nullptr, 5) == -1 ? 0 : 1; }, nullptr);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.err, "");
}

struct alloc_case {
	const char *name;
	int (*run)(void *);
	const char *out;
	const char *err;
};

class DiaAllocFailure : public testing::TestWithParam<alloc_case> {};

TEST_P(DiaAllocFailure, SaysWhatFailedAndKeepsTheArray)
{
	proc_result r = proc_call(GetParam().run, nullptr);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, GetParam().out);
	EXPECT_EQ(r.err, GetParam().err);
}

int fail_first_block(void *)
{
	dia_array *a = dia_creat();
	// Armed after dia_creat, so the record's own malloc is not counted and the first failure falls
	// on the value block.
	failalloc_arm(1);
	show("failed", dia_add(a, 7), a);
	show("retried", dia_add(a, 7), a);
	dia_free(a);
	return 0;
}

int fail_growth(void *)
{
	// Two values fill both slots, so the next append has to call realloc.
	dia_array *a = filled({3, -4});
	failalloc_arm(1);
	show("failed", dia_add(a, 5), a);
	show("retried", dia_add(a, 5), a);
	dia_free(a);
	return 0;
}

// Only the first call after arming fails, so the retry succeeds: growth goes from 2 used of 2
// slots to 3 of 4, and the message appears once.
INSTANTIATE_TEST_SUITE_P(Calls, DiaAllocFailure,
	testing::Values(alloc_case{"first_block", fail_first_block,
				"failed=0 used=0 slots=0: |\nretried=1 used=1 slots=1: 7\n|\n",
				"dia_add: malloc error\n"},
		alloc_case{"growth", fail_growth,
			"failed=0 used=2 slots=2: 3, -4\n|\nretried=3 used=3 slots=4: 3, -4, "
			"5\n|\n",
			"dia_add: realloc error\n"}),
	[](const testing::TestParamInfo<alloc_case> &p) { return p.param.name; });

class DiaGrowthNearTheCap : public testing::TestWithParam<growth_case> {};

TEST(DiaCreat, SaysMallocErrorAndGivesNullWhenOutOfMemory)
{
	proc_result r = proc_call(
		[](void *) {
			failalloc_arm(1);
			return dia_creat() == nullptr ? 0 : 1;
		},
		nullptr);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.err, "dia_creat: malloc error\n");
}

// A record that claims a full block of that many slots over a small real
// one. The realloc it asks for is recorded and failed, so nothing of that
// size is allocated; the append fails and changes nothing.
TEST_P(DiaGrowthNearTheCap, AsksForTheTrueByteCountOrRefusesAtTheCap)
{
	proc_result r = proc_call(
		[](void *arg) {
			std::int32_t slots = static_cast<const growth_case *>(arg)->slots;
			int block[2] = {11, 22};
			dia_array a{slots, slots, block};
			// The block is a local array, which realloc must not be given; failing the first call
			// keeps the pointer from reaching the real one.
			failalloc_arm(1);
			int result = dia_add(&a, 5);
			bool same = a.n_slots == slots && a.n_used == slots && a.vals == block &&
				block[0] == 11 && block[1] == 22;
			std::printf("result=%d calls=%ld bytes=%zu unchanged=%d\n", result,
				failalloc_count(), failalloc_last_size(), same);
			return 0;
		},
		const_cast<growth_case *>(&GetParam()));
	const growth_case &c = GetParam();
	EXPECT_EQ(r.out,
		"result=0 calls=" + std::to_string(c.calls) + " bytes=" + std::to_string(c.bytes) +
			" unchanged=1\n");
	EXPECT_EQ(r.err, "dia_add: realloc error\n");
}

// From 2^28 slots the request is 2^29 * 4 = 2^31 bytes. At 2^30 dia_add refuses before calling
// realloc, so the count since arming stays 0.
INSTANTIATE_TEST_SUITE_P(Slots, DiaGrowthNearTheCap,
	testing::Values(
		growth_to("from_2_28", std::int32_t{1} << 28, std::uint64_t{1} << 29, sizeof(int)),
		growth_to("from_2_29", std::int32_t{1} << 29, std::uint64_t{1} << 30, sizeof(int)),
		refused("at_2_30", dia_max_slots)),
	[](const testing::TestParamInfo<growth_case> &p) { return p.param.name; });

} // namespace
