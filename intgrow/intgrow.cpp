// SPDX-License-Identifier: MIT

#include "dia.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

// A lost line of output must not pass for success.
static int stdout_status()
{
	if (std::fflush(stdout) == 0 && !std::ferror(stdout))
		return 0;
	(void)std::fprintf(stderr, "intgrow: write error: %s\n", std::strerror(errno));
	return 1;
}

int main()
{
	dia_array *a = dia_creat();
	if (a == nullptr)
		return 1;
	(void)std::puts("Adding values 1 9 3 1");
	constexpr int values[] = {1, 9, 3, 1};
	for (int v : values) {
		// dia_add has said what failed; a partial line is not printed.
		if (dia_add(a, v) <= 0) {
			dia_free(a);
			return 1;
		}
	}
	dia_print(a);
	dia_free(a);
	return stdout_status();
}
