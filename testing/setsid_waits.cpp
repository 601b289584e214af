// SPDX-License-Identifier: MIT
// Preloaded into a program: setsid waits a moment before it acts. A
// detaching program's first child then stays that much longer in its
// starter's process group, where a hang-up sent at the starter's exit finds
// it.

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

extern "C" pid_t setsid() noexcept
{
	timespec pause = {0, 200L * 1000 * 1000};
	(void)nanosleep(&pause, nullptr);
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "setsid"));
	return next();
}
