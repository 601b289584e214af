// SPDX-License-Identifier: MIT

#include "failalloc.hpp"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The linker's --wrap fixes these names.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
void *__real_malloc(std::size_t size);
void *__real_calloc(std::size_t n, std::size_t size);
void *__real_realloc(void *p, std::size_t size);
char *__real_strdup(const char *s);
void __real_free(void *p);
void *__wrap_malloc(std::size_t size);
void *__wrap_calloc(std::size_t n, std::size_t size);
void *__wrap_realloc(void *p, std::size_t size);
char *__wrap_strdup(const char *s);
void __wrap_free(void *p);
}

namespace {

struct failalloc_state {
	long calls;
	long nth;
	bool armed;
	std::size_t last_size;
	long live; // blocks given and not yet freed
};

// The wrapped calls have no argument to carry a counter in, so this test-only
// helper keeps the one piece of process-wide state in the tree.
failalloc_state state;

bool must_fail(std::size_t size)
{
	if (!state.armed) {
		const char *nth = std::getenv("FAILALLOC_NTH");
		state = failalloc_state{
			0, nth ? std::strtol(nth, nullptr, 10) : 0, true, 0, state.live};
	}
	state.last_size = size;
	if (++state.calls != state.nth)
		return false;
	errno = ENOMEM;
	return true;
}

// A block handed out, counted as live until it is freed.
void *given(void *p)
{
	if (p != nullptr)
		++state.live;
	return p;
}

// In a program started with FAILALLOC_NTH, a block still live at exit is a
// leak: said on stderr, and the exit status becomes 98. This sees a leak on
// every build, also under an emulator where memcheck and the sanitizers
// cannot run.
[[gnu::destructor]] void report_leaks()
{
	if (state.live == 0 || std::getenv("FAILALLOC_NTH") == nullptr)
		return;
	(void)std::fflush(stdout);
	(void)std::fprintf(stderr, "failalloc: %ld blocks not freed at exit\n", state.live);
	std::_Exit(98);
}

} // namespace

void failalloc_arm(long nth)
{
	state = failalloc_state{0, nth, true, 0, state.live};
}

long failalloc_count()
{
	return state.calls;
}

std::size_t failalloc_last_size()
{
	return state.last_size;
}

void *__wrap_malloc(std::size_t size)
{
	return must_fail(size) ? nullptr : given(__real_malloc(size));
}

void *__wrap_calloc(std::size_t n, std::size_t size)
{
	// A product that wraps records as the largest size, which no block has.
	std::size_t bytes = n != 0 && size > SIZE_MAX / n ? SIZE_MAX : n * size;
	return must_fail(bytes) ? nullptr : given(__real_calloc(n, size));
}

void *__wrap_realloc(void *p, std::size_t size)
{
	if (must_fail(size))
		return nullptr;
	void *q = __real_realloc(p, size);
	if (p == nullptr && q != nullptr)
		++state.live; // a new block where there was none
	else if (p != nullptr && q == nullptr && size == 0)
		--state.live; // the old block freed, and none given back
	return q;
}

char *__wrap_strdup(const char *s)
{
	return must_fail(std::strlen(s) + 1) ? nullptr
					     : static_cast<char *>(given(__real_strdup(s)));
}

void __wrap_free(void *p)
{
	if (p != nullptr)
		--state.live;
	__real_free(p);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
