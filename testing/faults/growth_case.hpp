// SPDX-License-Identifier: MIT

#ifndef TESTING_GROWTH_CASE_HPP
#define TESTING_GROWTH_CASE_HPP

#include <cstddef>
#include <cstdint>

/// An append to a full block of slots, and the allocation it should make.
struct growth_case {
	const char *name;
	std::int32_t slots; ///< of a full block
	long calls;         ///< allocation calls the append makes
	std::size_t bytes;  ///< the size realloc is asked for, 0 for none
};

/// A growth to count elements of size each: one call of that many bytes, or
/// none where a size_t cannot hold them (32-bit), since the size would wrap.
constexpr growth_case growth_to(
	const char *name, std::int32_t slots, std::uint64_t count, std::size_t size)
{
	std::uint64_t bytes = count * size;
	return bytes > SIZE_MAX ? growth_case{name, slots, 0, 0}
				: growth_case{name, slots, 1, static_cast<std::size_t>(bytes)};
}

/// An append that the slot cap refuses before any call.
constexpr growth_case refused(const char *name, std::int32_t slots)
{
	return {name, slots, 0, 0};
}

#endif
