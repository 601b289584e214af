// SPDX-License-Identifier: MIT
// in_user_namespace [--required] [--no-leak-check] COMMAND [WORD...]
// Runs the command as root of a user namespace of its own when we are not
// root and the kernel allows one, and as it is otherwise; with --required,
// a namespace that cannot be had is an error, not a reason to go without.
// In front of qemu-user: qemu runs a thread of its own, and a process of
// more than one thread cannot make a user namespace; made here, by a
// native process of one thread, it lets the test inside make the rest.
// --no-leak-check turns LeakSanitizer off, where the sanitizers read it
// (the process's own environment, not qemu's -E): its stop-the-world never
// returns under qemu-user, so a sanitized program would hang at its exit.
// The programs the test starts inherit that; failalloc's count of blocks
// still live at exit sees leaks instead.

#include "user_namespace.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

void no_leak_check()
{
	const char *now = std::getenv("ASAN_OPTIONS");
	std::string options = now != nullptr && *now != '\0' ? std::string(now) + ":" : "";
	(void)setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

} // namespace

int main(int argc, char *argv[])
{
	bool required = false;
	int first = 1;
	for (; first < argc && std::strncmp(argv[first], "--", 2) == 0; first++) {
		if (std::strcmp(argv[first], "--required") == 0)
			required = true;
		else if (std::strcmp(argv[first], "--no-leak-check") == 0)
			no_leak_check();
		else
			break;
	}
	if (first == argc) {
		(void)std::fputs(
			"usage: in_user_namespace [--required] [--no-leak-check] COMMAND...\n",
			stderr);
		return 2;
	}
	if (getuid() != 0) {
		std::string why = enter_user_namespace(0);
		if (!why.empty() && required) {
			(void)std::fprintf(stderr, "in_user_namespace: %s\n", why.c_str());
			return 1;
		}
	}
	(void)execvp(argv[first], argv + first);
	(void)std::fprintf(
		stderr, "in_user_namespace: %s: %s\n", argv[first], std::strerror(errno));
	return 127;
}
