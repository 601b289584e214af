// SPDX-License-Identifier: MIT
// Preloaded into a program: fork fails with EAGAIN in a session leader and
// works elsewhere, so a detaching program's second fork fails, not its first.

#include <cerrno>
#include <dlfcn.h>
#include <unistd.h>

extern "C" pid_t fork()
{
	if (getsid(0) == getpid()) {
		errno = EAGAIN;
		return -1;
	}
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
	return next();
}
