// SPDX-License-Identifier: MIT

#ifndef TESTING_FAILALLOC_HPP
#define TESTING_FAILALLOC_HPP

#include <cstddef>

// Linked with -Wl,--wrap for malloc, calloc, realloc and strdup: every
// direct call in the objects of the link is counted, the test's own
// included, and none made inside a shared library. Arm it just before the
// call under test. A program built with it reads FAILALLOC_NTH from its
// environment at the first call. Wrapping free too, it holds the address of
// each block it gave until that is freed: a program started with
// FAILALLOC_NTH that ends with one held says so and exits 98. A block the C
// library allocated is not held, and its free or realloc counts nothing. A
// realloc to size 0, which C23 leaves undefined, stops the program
// (SIGABRT) before the C library sees it.

/// Fails the nth allocation call from now on (1 is the next); 0 fails none.
void failalloc_arm(long nth);
/// Allocation calls counted since the last arm.
long failalloc_count();
/// The byte size the last counted call asked for, failed or not.
std::size_t failalloc_last_size();

#endif
