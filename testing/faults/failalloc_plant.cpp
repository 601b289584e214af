// SPDX-License-Identifier: MIT

// Built with failalloc: plants what argv[1] names, of the blocks failalloc
// gives and of blocks the C library allocated, for failalloc_test to see
// what failalloc reports at exit. Pointers pass through volatile, so the
// compiler keeps each call.

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// A block the C library allocated inside itself, past failalloc's wrappers.
void *foreign()
{
	return realpath("/", nullptr);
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
	p = std::realloc(p, 1 << 20);
	std::free(p);
	p = std::malloc(16);
	// glibc frees the block and gives back null: failalloc must see it go.
	// NOLINTNEXTLINE(clang-analyzer-optin.portability.UnixAPI)
	std::free(std::realloc(p, 0));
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
	std::free(blocks);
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
		p = foreign();
		std::free(p);
	} else if (what == "foreign_reallocated") {
		p = std::realloc(foreign(), 1 << 20);
		std::free(p);
	} else if (what == "moved_and_leaked") {
		p = std::malloc(16);
		p = std::realloc(p, 1 << 20);
	} else if (what == "three_of_many_left") {
		three_of_many_left();
	} else {
		return 2;
	}
	return 0;
}
// NOLINTEND(clang-analyzer-unix.Malloc)
