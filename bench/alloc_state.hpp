// SPDX-License-Identifier: MIT

#ifndef BENCH_ALLOC_STATE_HPP
#define BENCH_ALLOC_STATE_HPP

#include <benchmark/benchmark.h>

// glibc serves a block past its mmap threshold with mmap, and moves the
// threshold up once such a block is freed; realloc of an mmapped block can
// use mremap, while new-copy-delete touches fresh pages. So a large case
// measures whatever state earlier cases left. A benchmark fixes the state
// first, and reports the page faults of its loop beside the time.

/// Fixes the allocator: large blocks mmapped (heap false) or kept on the
/// heap and never trimmed (heap true); the threshold no longer moves.
void fix_alloc_state(bool heap);
/// Minor page faults of this process so far.
long minor_faults();
/// Reports faults since start, per iteration, as the counter "faults".
void report_faults(benchmark::State &state, long start);

#endif
