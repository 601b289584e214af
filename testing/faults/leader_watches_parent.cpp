// SPDX-License-Identifier: MIT
// Preloaded into a program that detaches: fork in a session leader (the
// first child) first watches, for up to 200 ms (times the factor of the
// tests' time limits), whether its parent is still the process that
// started the program, and says on stderr which it found. A starter that
// exits at once has left by then, and the first child's parent is the
// reaper, pid 1 of the sandbox's pid namespace.

#include "time_factor.hpp"

#include <cstdio>
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

extern "C" pid_t fork()
{
	if (getsid(0) == getpid()) {
		timespec pause = {0, 1000L * 1000};
		long most = 200 * time_factor();
		for (long waited = 0; getppid() != 1 && waited < most; waited++)
			(void)nanosleep(&pause, nullptr);
		(void)std::fputs(getppid() == 1 ? "the starter had left\n"
						: "the starter was still its parent\n",
			stderr);
	}
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
	return next();
}
