// SPDX-License-Identifier: MIT

#ifndef TESTING_SANDBOX_GTEST_HPP
#define TESTING_SANDBOX_GTEST_HPP

// A sandboxed run in a GoogleTest test: what this machine refuses skips the
// test with its reason, and a sandbox that broke fails it.

#include "sandbox.hpp"

#include <gtest/gtest.h>

/// Ends the test unless the run r could be made as asked.
#define SANDBOX_CHECK(r)                                                                           \
	do {                                                                                       \
		if (!(r).skipped.empty())                                                          \
			GTEST_SKIP() << (r).skipped;                                               \
		if (!(r).broken.empty())                                                           \
			FAIL() << "the sandbox: " << (r).broken;                                   \
	} while (false)

/// Runs job into a new result named var. var is declared, so it cannot
/// stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SANDBOX_RUN(var, job)                                                                      \
	sandbox_result var = sandbox_run(job);                                                     \
	SANDBOX_CHECK(var)
// NOLINTEND(bugprone-macro-parentheses)

#endif
