// SPDX-License-Identifier: MIT

#include "dia.hpp"

#include <benchmark/benchmark.h>
#include <vector>

namespace {

void BM_dia_add(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	for (auto _ : state) {
		dia_array *a = dia_creat();
		for (int i = 0; i < n; i++)
			dia_add(a, i);
		benchmark::DoNotOptimize(a->vals);
		dia_free(a);
	}
	state.SetItemsProcessed(state.iterations() * n);
}

void BM_vector_push_back(benchmark::State &state)
{
	const int n = static_cast<int>(state.range(0));
	for (auto _ : state) {
		std::vector<int> v;
		for (int i = 0; i < n; i++)
			v.push_back(i);
		benchmark::DoNotOptimize(v.data());
	}
	state.SetItemsProcessed(state.iterations() * n);
}

} // namespace

BENCHMARK(BM_dia_add)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_vector_push_back)->Arg(1000)->Arg(1000000);
