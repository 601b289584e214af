// SPDX-License-Identifier: MIT
// Preloaded into a program: setsid first waits while the process's parent
// leads its session. A detaching program's first child is then still in its
// starter's process group when the starter, leading the terminal's session,
// exits: the kernel sends the terminal's hang-up to that group before it
// gives the child a new parent.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

extern "C" pid_t setsid() noexcept
{
	// Bounded, so a parent that never exits cannot hold the program forever.
	timespec pause = {0, 1000L * 1000};
	for (int waited = 0; getppid() == getsid(0) && waited < 10000; waited++)
		(void)nanosleep(&pause, nullptr);
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "setsid"));
	return next();
}
