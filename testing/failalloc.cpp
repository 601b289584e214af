// SPDX-License-Identifier: MIT

#include "failalloc.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

// The linker's --wrap fixes these names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t n, std::size_t size);
void *__real_realloc(void *p, std::size_t size);
char *__real_strdup(const char *s);
void *__wrap_malloc(std::size_t size);
void *__wrap_calloc(std::size_t n, std::size_t size);
void *__wrap_realloc(void *p, std::size_t size);
char *__wrap_strdup(const char *s);
}

namespace {

struct failalloc_state {
	long calls;
	long nth;
	bool armed;
};

// The wrapped calls have no argument to carry a counter in, so this test-only
// helper keeps the one piece of process-wide state in the tree.
failalloc_state state;

bool must_fail()
{
	if (!state.armed) {
		const char *nth = std::getenv("FAILALLOC_NTH");
		state = failalloc_state{0, nth ? std::strtol(nth, nullptr, 10) : 0, true};
	}
	if (++state.calls != state.nth)
		return false;
	errno = ENOMEM;
	return true;
}

} // namespace

void failalloc_arm(long nth)
{
	state = failalloc_state{0, nth, true};
}

long failalloc_count()
{
	return state.calls;
}

void *__wrap_malloc(std::size_t size)
{
	return must_fail() ? nullptr : __real_malloc(size);
}

void *__wrap_calloc(std::size_t n, std::size_t size)
{
	return must_fail() ? nullptr : __real_calloc(n, size);
}

void *__wrap_realloc(void *p, std::size_t size)
{
	return must_fail() ? nullptr : __real_realloc(p, size);
}

char *__wrap_strdup(const char *s)
{
	return must_fail() ? nullptr : __real_strdup(s);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
