// SPDX-License-Identifier: MIT
// in_user_namespace [--required] [--no-leak-check] COMMAND [WORD...]
// Runs the command as root of a user namespace of its own when we are not
// root and the kernel allows one, and as it is otherwise. Whether it
// allows one is asked apart from the maker, by a child that only calls
// unshare: where it allows one and the maker then fails, that is our
// fault, and the program exits 1. With --required, a namespace the kernel
// refuses ends the program too, with status 77 and why.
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
#include <sched.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int refused_status = 77;

void no_leak_check()
{
	const char *now = std::getenv("ASAN_OPTIONS");
	std::string options = now != nullptr && *now != '\0' ? std::string(now) + ":" : "";
	(void)setenv("ASAN_OPTIONS", (options + "detect_leaks=0").c_str(), 1);
}

// Why the kernel refuses this process a user namespace, or empty.
std::string refused()
{
	int why[2];
	if (pipe(why) != 0)
		return std::string("pipe: ") + std::strerror(errno);
	pid_t pid = fork();
	if (pid == 0) {
		(void)close(why[0]);
		if (unshare(CLONE_NEWUSER) != 0) {
			const char *text = std::strerror(errno);
			(void)!write(why[1], text, std::strlen(text));
			_exit(1);
		}
		_exit(0);
	}
	(void)close(why[1]);
	char text[256] = {};
	ssize_t got = pid > 0 ? read(why[0], text, sizeof text - 1) : 0;
	(void)close(why[0]);
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return std::string("fork: ") + std::strerror(errno);
	if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
		return "";
	return std::string("unshare(CLONE_NEWUSER): ") + (got > 0 ? text : "refused");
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
		std::string why = refused();
		if (why.empty()) {
			why = enter_user_namespace(0);
			if (!why.empty()) {
				(void)std::fprintf(stderr,
					"in_user_namespace: the kernel allows one, "
					"but making it failed: %s\n",
					why.c_str());
				return 1;
			}
		} else if (required) {
			(void)std::fprintf(stderr, "in_user_namespace: %s\n", why.c_str());
			return refused_status;
		}
	}
	(void)execvp(argv[first], argv + first);
	(void)std::fprintf(
		stderr, "in_user_namespace: %s: %s\n", argv[first], std::strerror(errno));
	return 127;
}
