// SPDX-License-Identifier: MIT
// Linked into a program: close_range fails as on a kernel without it, so the
// program takes its one-descriptor-at-a-time path.

#include <cerrno>

extern "C" int close_range(unsigned int, unsigned int, int)
{
	errno = ENOSYS;
	return -1;
}
