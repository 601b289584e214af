// SPDX-License-Identifier: MIT

#ifndef WORDGROW_WORDGROW_HPP
#define WORDGROW_WORDGROW_HPP

#include <cstdint>

/// A growable, null-terminated vector of heap strings that it owns.
struct dvVector {
	char **list;         ///< the strings, then a null entry
	std::int32_t nSlots; ///< string slots; the block holds nSlots + 1 pointers
	std::int32_t nUsed;  ///< successful appends, null pointers included
};

/// Returns a new empty vector with one slot, or null when out of memory.
dvVector *dvInit();
/// Appends string and takes it over; returns the new nUsed, or -1 when out of memory.
std::int32_t dvAdd(dvVector *vector, char *string);
/// Frees every string, the block and the record; null is accepted.
void dvDestroy(dvVector *vector);

#endif
