// SPDX-License-Identifier: MIT

#include "alloc_state.hpp"

#include <malloc.h>
#include <sys/resource.h>

// Pins glibc's mmap and trim thresholds, at 128 KiB each or at 32 and 64 MiB, and turns two
// readings of the process's minor-fault counter into a per-iteration average. Setting a threshold
// also stops glibc adjusting it.
void fix_alloc_state(bool heap)
{
	// 32 MiB is the largest threshold glibc takes on 64-bit systems.
	constexpr int mmap_threshold = 128 * 1024, heap_threshold = 32 * 1024 * 1024;
	(void)mallopt(M_MMAP_THRESHOLD, heap ? heap_threshold : mmap_threshold);
	(void)mallopt(M_TRIM_THRESHOLD, heap ? 2 * heap_threshold : mmap_threshold);
}

long minor_faults()
{
	rusage ru = {};
	(void)getrusage(RUSAGE_SELF, &ru);
	return ru.ru_minflt;
}

void report_faults(benchmark::State &state, long start)
{
	state.counters["faults"] = benchmark::Counter(
		static_cast<double>(minor_faults() - start), benchmark::Counter::kAvgIterations);
}
