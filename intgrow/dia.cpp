// SPDX-License-Identifier: MIT

#include "dia.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Writes a fixed message as its exact bytes; a literal's size less its NUL.
template <std::size_t N>
static void say(const char (&msg)[N])
{
	(void)std::fwrite(msg, 1, N - 1, stderr);
}

dia_array *dia_creat()
{
	auto *a = static_cast<dia_array *>(std::malloc(sizeof(dia_array)));
	if (a == nullptr) {
		say("dia_creat: malloc error\n");
		return nullptr;
	}
	*a = dia_array{0, 0, nullptr};
	return a;
}

// Makes room for one more value: a first block of one slot, or twice the old.
static bool grow(dia_array *a)
{
	if (a->n_slots == 0) {
		a->vals = static_cast<int *>(std::malloc(sizeof(int)));
		if (a->vals == nullptr) {
			say("dia_add: malloc error\n");
			return false;
		}
		a->n_slots = 1;
		return true;
	}
	// Checked before doubling, so a 2^31 slot count is never computed, and
	// a byte size that a 32-bit size_t cannot hold is never asked for: it
	// would wrap, and realloc would free or shrink the block.
	if (a->n_slots >= dia_max_slots ||
		static_cast<std::size_t>(a->n_slots) > SIZE_MAX / (2 * sizeof(int))) {
		say("dia_add: realloc error\n");
		return false;
	}
	std::size_t bytes = std::size_t{2} * static_cast<std::size_t>(a->n_slots) * sizeof(int);
	void *p = std::realloc(a->vals, bytes);
	if (p == nullptr) {
		say("dia_add: realloc error\n");
		return false;
	}
	a->vals = static_cast<int *>(p);
	a->n_slots *= 2;
	return true;
}

int dia_add(dia_array *array, int value)
{
	if (array == nullptr)
		return -1;
	if (array->n_used >= array->n_slots && !grow(array))
		return 0;
	// The count is read once: the value store may alias it (both are int).
	std::int32_t used = array->n_used;
	array->vals[used] = value;
	array->n_used = used + 1;
	return used + 1;
}

void dia_print(const dia_array *array)
{
	for (std::int32_t i = 0; i < array->n_used; i++)
		(void)std::printf(i + 1 < array->n_used ? "%d, " : "%d\n", array->vals[i]);
}

void dia_free(dia_array *array)
{
	std::free(array->vals);
	std::free(array);
}
