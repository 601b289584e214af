// SPDX-License-Identifier: MIT

// Built with failalloc: plants what argv[1] names, of the blocks failalloc
// gives and of blocks the C library allocated, for failalloc_test to see
// what failalloc reports at exit. Pointers pass through volatile, so the
// compiler keeps each call.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A block the C library allocated inside itself, past failalloc's wrappers.
void *foreign()
{
	return realpath("/", nullptr);
}

// p moved to a block of size bytes, which the C library gives.
void *moved(void *p, std::size_t size)
{
	void *q = std::realloc(p, size);
	if (q == nullptr)
		std::abort();
	return q;
}

// Each wrapped call, its block freed.
void all_freed()
{
	void *volatile p = std::malloc(16);
	std::free(p);
	p = std::calloc(4, 4);
	std::free(p);
	p = strdup("x");
	std::free(p);
	p = std::realloc(nullptr, 16);
	p = moved(p, 1 << 20);
	std::free(p);
}

// A block that the C library refuses to grow, no larger size being
// possible: it stays where it was, still the program's.
void *refused()
{
	void *p = std::malloc(16);
	std::size_t volatile size = SIZE_MAX;
	if (std::realloc(p, size) != nullptr)
		std::abort();
	return p;
}

// Many blocks, freed out of order but for three.
void three_of_many_left()
{
	constexpr std::size_t n = 3000;
	auto *blocks = static_cast<void **>(std::calloc(n, sizeof(void *)));
	if (blocks == nullptr)
		std::abort();
	for (std::size_t i = 0; i < n; i++)
		blocks[i] = std::malloc(1 + i % 64);
	for (std::size_t i = 0; i < n; i++)
		if (i % 3 == 0 && i % 1000 != 7)
			std::free(blocks[i]);
	for (std::size_t i = n; i-- > 0;)
		if (i % 3 != 0 && i % 1000 != 7)
			std::free(blocks[i]);
	std::free(static_cast<void *>(blocks));
}

} // namespace

// The leaks here are planted.
// NOLINTBEGIN(clang-analyzer-unix.Malloc)
int main(int argc, char **argv)
{
	std::string_view what = argc > 1 ? argv[1] : "";
	void *volatile p = nullptr;
	if (what == "all_freed") {
		all_freed();
	} else if (what == "leak") {
		p = std::malloc(16);
	} else if (what == "foreign_freed") {
		p = foreign();
		std::free(p);
	} else if (what == "leak_and_foreign_freed") {
		p = std::malloc(16);
		// cppcheck-suppress memleak
		p = foreign();
		std::free(p);
	} else if (what == "foreign_reallocated") {
		p = moved(foreign(), 1 << 20);
		std::free(p);
	} else if (what == "moved_and_leaked") {
		p = moved(std::malloc(16), 1 << 20);
	} else if (what == "refused_and_leaked") {
		p = refused();
	} else if (what == "three_of_many_left") {
		three_of_many_left();
	} else {
		return 2;
	}
	return 0;
}
// NOLINTEND(clang-analyzer-unix.Malloc)
