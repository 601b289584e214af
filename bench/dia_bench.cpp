// SPDX-License-Identifier: MIT

#include "alloc_state.hpp"
#include "dia.hpp"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Arguments: the number of values, and 1 for large blocks on the heap.
void BM_dia_add(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	fix_alloc_state(state.range(1) != 0);
	// Read after the thresholds are set and just before the loop, so the difference covers the
	// rounds and not the setup.
	long faults = minor_faults();
	for (auto _ : state) {
		dia_array *a = dia_creat();
		for (int i = 0; i < n; i++)
			dia_add(a, i);
		benchmark::DoNotOptimize(a->vals);
		dia_free(a);
	}
	report_faults(state, faults);
	state.SetItemsProcessed(state.iterations() * n);
}

void BM_vector_push_back(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	fix_alloc_state(state.range(1) != 0);
	long faults = minor_faults();
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < n; i++)
			v.push_back(i);
		benchmark::DoNotOptimize(v.data());
	}
	report_faults(state, faults);
	state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

// Gives four runs. A million values end in 1048576 slots, a 4 MiB block: past the 128 KiB
// threshold of heap 0, under the 32 MiB one of heap 1. A thousand end in 4 KiB, under both.
BENCHMARK(BM_dia_add)->ArgsProduct({{1000, 1000000}, {0, 1}})->ArgNames({"n", "heap"});
BENCHMARK(BM_vector_push_back)->ArgsProduct({{1000, 1000000}, {0, 1}})->ArgNames({"n", "heap"});
