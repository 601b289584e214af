// SPDX-License-Identifier: MIT
// Preloaded into a program: setsid first sends SIGHUP to the calling
// process, as a terminal's hang-up arriving just before it would.

#include <csignal>
#include <dlfcn.h>
#include <unistd.h>

extern "C" pid_t setsid() noexcept
{
	(void)raise(SIGHUP);
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "setsid"));
	return next();
}
