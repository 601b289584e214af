// SPDX-License-Identifier: MIT

#include "alloc_state.hpp"
#include "wordgrow.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The strings are made once; each round appends the same pointers.
std::vector<char *> make_words(int n)
{
	std::vector<char *> words;
	for (int i = 0; i < n; i++)
		words.push_back(strdup("word"));
	return words;
}

// Frees the strings but leaves their pointers in words, so the vector must not be read afterwards.
void free_words(std::vector<char *> &words)
{
	for (char *w : words)
		std::free(w);
}

void BM_dvAdd(benchmark::State &state)
{
	std::vector<char *> words = make_words(static_cast<int>(state.range(0)));
	fix_alloc_state(false);
	// The strings already exist here, so the faults of making them stay out of the count.
	long faults = minor_faults();
	for (auto _ : state) {
		dvVector *v = dvInit();
		for (char *w : words)
			dvAdd(v, w);
		benchmark::DoNotOptimize(v->list);
		// An empty list keeps the strings for the next round.
		v->list[0] = nullptr;
		dvDestroy(v);
	}
	report_faults(state, faults);
	state.SetItemsProcessed(state.iterations() * state.range(0));
	free_words(words);
}

// The vector holds bare pointers and its destructor frees no string, so unlike the dvAdd loop this
// one needs no emptying step before the round ends.
void BM_vector_push_back_strings(benchmark::State &state)
{
	std::vector<char *> words = make_words(static_cast<int>(state.range(0)));
	fix_alloc_state(false);
	long faults = minor_faults();
	for (auto _ : state) {
		std::vector<char *> v;
		for (char *w : words)
			v.push_back(w);
		benchmark::DoNotOptimize(v.data());
	}
	report_faults(state, faults);
	state.SetItemsProcessed(state.iterations() * state.range(0));
	// Comes after the last round, since each round appends these same pointers.
	free_words(words);
}

} // namespace

BENCHMARK(BM_dvAdd)->Arg(1000)->Arg(10000);
BENCHMARK(BM_vector_push_back_strings)->Arg(1000)->Arg(10000);
