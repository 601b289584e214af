// SPDX-License-Identifier: MIT

#ifndef INTGROW_DIA_HPP
#define INTGROW_DIA_HPP

#include <cstdint>

static_assert(sizeof(int) == 4, "values are 32-bit ints");

/// A growable array of int values; the block doubles when full.
struct dia_array {
	std::int32_t n_slots; ///< slots in vals; 0 or a power of two
	std::int32_t n_used;  ///< values stored, at most n_slots
	int *vals;            ///< the value block; null while n_slots is 0
};

/// Largest block dia_add grows to, in slots.
constexpr std::int32_t dia_max_slots = std::int32_t{1} << 30;

/// Returns a new empty array, or null (with a message) when out of memory.
dia_array *dia_creat();
/// Appends value; returns the new n_used, -1 for no array, 0 when out of memory.
int dia_add(dia_array *array, int value);
/// Prints the values as one line: "1, 9, 3\n"; nothing when empty.
void dia_print(const dia_array *array);
/// Frees the value block and the record.
void dia_free(dia_array *array);

#endif
