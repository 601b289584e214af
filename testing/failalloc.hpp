// SPDX-License-Identifier: MIT

#ifndef TESTING_FAILALLOC_HPP
#define TESTING_FAILALLOC_HPP

#include <cstddef>

// Linked with -Wl,--wrap for malloc, calloc, realloc and strdup: every
// direct call in the objects of the link is counted, the test's own
// included, and none made inside a shared library. Arm it just before the
// call under test. A program built with it reads FAILALLOC_NTH from its
// environment at the first call.

/// Fails the nth allocation call from now on (1 is the next); 0 fails none.
void failalloc_arm(long nth);
/// Allocation calls counted since the last arm.
long failalloc_count();
/// The byte size the last counted call asked for, failed or not.
std::size_t failalloc_last_size();

#endif
