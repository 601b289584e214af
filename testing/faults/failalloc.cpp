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

// The addresses of the blocks given and not yet freed: an open-addressing
// set with linear probing, null marking an empty slot. Its own memory comes
// from the real allocator, so keeping it never calls back in here; a free
// or realloc of a block the C library allocated finds no entry, and counts
// nothing.
struct block_set {
	void **slots;      // size entries, or null before the first block
	std::size_t size;  // a power of two, or 0
	std::size_t count; // addresses held
	bool lost;         // a block given found no room: the count is short
};

struct failalloc_state {
	long calls;
	long nth;
	bool armed;
	std::size_t last_size;
	block_set live;
};

// The wrapped calls have no argument to carry a counter in, so this test-only
// helper keeps the one piece of process-wide state in the tree.
failalloc_state state;

void arm(long nth)
{
	state.calls = 0;
	state.nth = nth;
	state.armed = true;
	state.last_size = 0;
}

bool must_fail(std::size_t size)
{
	if (!state.armed) {
		const char *nth = std::getenv("FAILALLOC_NTH");
		arm(nth ? std::strtol(nth, nullptr, 10) : 0);
	}
	state.last_size = size;
	if (++state.calls != state.nth)
		return false;
	errno = ENOMEM;
	return true;
}

// Where the probe for p starts. Blocks are aligned, so the low bits say
// little: a multiplicative hash spreads the rest over the slots.
std::size_t home_of(const block_set &s, const void *p)
{
	auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p));
	return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15U) >> 32) & (s.size - 1);
}

// The slot that holds p, or the empty slot where its probe ends.
std::size_t slot_of(const block_set &s, const void *p)
{
	std::size_t i = home_of(s, p);
	while (s.slots[i] != nullptr && s.slots[i] != p)
		i = (i + 1) & (s.size - 1);
	return i;
}

// Twice the slots, at least 64, the addresses moved over; false when the
// real allocator has no room for them.
bool grow(block_set &s)
{
	std::size_t size = s.size == 0 ? 64 : 2 * s.size;
	auto *slots = static_cast<void **>(__real_calloc(size, sizeof(void *)));
	if (slots == nullptr)
		return false;
	block_set bigger{slots, size, s.count, s.lost};
	for (std::size_t i = 0; i < s.size; i++)
		if (s.slots[i] != nullptr)
			bigger.slots[slot_of(bigger, s.slots[i])] = s.slots[i];
	__real_free(static_cast<void *>(s.slots));
	s = bigger;
	return true;
}

// A block handed out, held until it is freed. The set stays at most half
// full, so that every probe soon meets an empty slot. An address already
// held was freed where no wrapper saw it, and is held once.
void *given(void *p)
{
	block_set &s = state.live;
	if (p == nullptr)
		return p;
	if (2 * (s.count + 1) > s.size && !grow(s)) {
		s.lost = true;
		return p;
	}
	std::size_t i = slot_of(s, p);
	if (s.slots[i] == nullptr) {
		s.slots[i] = p;
		s.count++;
	}
	return p;
}

// Takes p out of the set: true when it was there, a block given here.
// Each address after the freed slot, up to the next empty one, moves back
// into it if the slot lies on that address's probe, so no probe is cut.
bool taken_back(void *p)
{
	block_set &s = state.live;
	if (p == nullptr || s.count == 0)
		return false;
	std::size_t hole = slot_of(s, p);
	if (s.slots[hole] == nullptr)
		return false;
	std::size_t mask = s.size - 1;
	for (std::size_t j = (hole + 1) & mask; s.slots[j] != nullptr; j = (j + 1) & mask) {
		std::size_t home = home_of(s, s.slots[j]);
		if (((j - home) & mask) >= ((j - hole) & mask)) {
			s.slots[hole] = s.slots[j];
			hole = j;
		}
	}
	s.slots[hole] = nullptr;
	s.count--;
	return true;
}

// In a program started with FAILALLOC_NTH, a block still live at exit is a
// leak: said on stderr, and the exit status becomes 98. This sees a leak on
// every build, also under an emulator where memcheck and the sanitizers
// cannot run. The set goes back to the real allocator first, so memcheck
// sees none of it.
[[gnu::destructor]] void report_leaks()
{
	block_set s = state.live;
	__real_free(static_cast<void *>(s.slots));
	state.live = block_set{};
	if (std::getenv("FAILALLOC_NTH") == nullptr || (s.count == 0 && !s.lost))
		return;
	(void)std::fflush(stdout);
	if (s.lost)
		(void)std::fputs("failalloc: too many live blocks to track\n", stderr);
	else
		(void)std::fprintf(stderr, "failalloc: %zu blocks not freed at exit\n", s.count);
	std::_Exit(98);
}

} // namespace

void failalloc_arm(long nth)
{
	arm(nth);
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
	// C23 leaves a realloc to size 0 undefined, and C libraries answer it
	// differently (glibc frees the block and gives null). No program of
	// the tree asks for one: a call that does is a fault of the program
	// under test, stopped here before the C library sees it.
	if (size == 0) {
		(void)std::fputs("failalloc: realloc to size 0\n", stderr);
		std::abort();
	}
	if (must_fail(size))
		return nullptr;
	void *q = __real_realloc(p, size);
	// A block given here stays so at its new address, or at its old one
	// when the C library refuses the size; one from elsewhere stays not
	// counted.
	if (p == nullptr)
		return given(q);
	if (q != nullptr && taken_back(p))
		return given(q);
	return q;
}

char *__wrap_strdup(const char *s)
{
	return must_fail(std::strlen(s) + 1) ? nullptr
					     : static_cast<char *>(given(__real_strdup(s)));
}

void __wrap_free(void *p)
{
	(void)taken_back(p);
	__real_free(p);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
