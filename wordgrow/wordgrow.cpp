// SPDX-License-Identifier: MIT

#include "wordgrow.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

dvVector *dvInit()
{
	auto *v = static_cast<dvVector *>(std::malloc(sizeof(dvVector)));
	if (v == nullptr)
		return nullptr;
	v->list = static_cast<char **>(std::calloc(2, sizeof(char *)));
	if (v->list == nullptr) {
		std::free(v);
		return nullptr;
	}
	v->nSlots = 1;
	v->nUsed = 0;
	return v;
}

// Doubles the string slots; the block keeps one more for the terminator.
static bool grow(dvVector *v)
{
	// 2 * nSlots + 1 pointers must fit an int32_t: 2^30 slots are the most.
	// Their byte size must fit size_t too, which on 32-bit comes first.
	if (v->nSlots > (INT32_MAX - 1) / 2)
		return false;
	std::int32_t count = 2 * v->nSlots + 1;
	if (static_cast<std::size_t>(count) > SIZE_MAX / sizeof(char *))
		return false;
	void *p = std::realloc(
		static_cast<void *>(v->list), static_cast<std::size_t>(count) * sizeof(char *));
	if (p == nullptr)
		return false;
	v->list = static_cast<char **>(p);
	v->nSlots *= 2;
	return true;
}

// The string goes where the scan finds the terminator, so a null string adds
// nothing visible yet still counts in nUsed; the next string takes its place.
std::int32_t dvAdd(dvVector *vector, char *string)
{
	if (vector->nUsed >= vector->nSlots && !grow(vector))
		return -1;
	char **end = vector->list;
	while (*end != nullptr)
		end++;
	end[0] = string;
	end[1] = nullptr;
	return ++vector->nUsed;
}

void dvDestroy(dvVector *vector)
{
	if (vector == nullptr)
		return;
	if (vector->list != nullptr) {
		for (char **p = vector->list; *p != nullptr; p++)
			std::free(*p);
		std::free(static_cast<void *>(vector->list));
	}
	std::free(vector);
}

// A lost line of output must not pass for success.
static int stdout_status()
{
	if (std::fflush(stdout) == 0 && !std::ferror(stdout))
		return 0;
	(void)std::fprintf(stderr, "wordgrow: write error: %s\n", std::strerror(errno));
	return 1;
}

static int out_of_memory(dvVector *v, char *copy)
{
	std::free(copy);
	dvDestroy(v);
	(void)std::fputs("wordgrow: out of memory\n", stderr);
	return 1;
}

int main()
{
	dvVector *v = dvInit();
	if (v == nullptr)
		std::exit(out_of_memory(nullptr, nullptr));
	constexpr const char *words[] = {"first string", "second string", "third string"};
	for (const char *w : words) {
		char *copy = strdup(w);
		if (copy == nullptr || dvAdd(v, copy) < 0)
			std::exit(out_of_memory(v, copy));
	}
	for (char **p = v->list; *p != nullptr; p++)
		(void)std::puts(*p);
	dvDestroy(v);
	std::exit(stdout_status());
}
