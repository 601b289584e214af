// SPDX-License-Identifier: MIT
// Preloaded into a program: the FAIL_NTH-th call in a process of the C
// library function FAIL_CALL (getrlimit, fork, sigaction, chdir or dup)
// fails with the errno named FAIL_ERRNO; every other call goes through.
// It fails the call the program makes, at the library's door, so it works
// the same natively and under an emulator, where a tracer would see the
// emulator's calls instead.

// Each function here defines the C library's symbol of its own name:
// where the compiler makes off_t and time_t 64-bit by default (Debian
// 13's armhf), the headers would rename getrlimit to getrlimit64.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The count of this process's calls of the function: a preloaded function
// has no argument to carry it in, so this test-only library keeps it here.
long calls;

int errno_named(const char *name)
{
	struct named {
		const char *name;
		int value;
	};
	constexpr named known[] = {{"EPERM", EPERM}, {"EAGAIN", EAGAIN}, {"EINVAL", EINVAL},
		{"EACCES", EACCES}, {"EMFILE", EMFILE}};
	for (const named &n : known)
		if (name != nullptr && std::strcmp(name, n.name) == 0)
			return n.value;
	return EIO;
}

// True, with errno set, when this call of fn is the one to fail.
bool fails(const char *fn)
{
	const char *name = std::getenv("FAIL_CALL");
	const char *nth = std::getenv("FAIL_NTH");
	if (name == nullptr || nth == nullptr || std::strcmp(name, fn) != 0 ||
		++calls != std::strtol(nth, nullptr, 10))
		return false;
	errno = errno_named(std::getenv("FAIL_ERRNO"));
	return true;
}

template <typename Fn>
Fn next(const char *fn)
{
	return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, fn));
}

} // namespace

extern "C" {

int getrlimit(__rlimit_resource_t resource, rlimit *limit) noexcept
{
	return fails("getrlimit")
		? -1
		: next<int (*)(__rlimit_resource_t, rlimit *)>("getrlimit")(resource, limit);
}

int getrlimit64(__rlimit_resource_t resource, rlimit64 *limit) noexcept
{
	return fails("getrlimit")
		? -1
		: next<int (*)(__rlimit_resource_t, rlimit64 *)>("getrlimit64")(resource, limit);
}

// Counted per process, as a tracer counts: a child starts from none.
pid_t fork() noexcept
{
	if (fails("fork"))
		return -1;
	pid_t pid = next<pid_t (*)()>("fork")();
	if (pid == 0)
		calls = 0;
	return pid;
}

int sigaction(int sig, const struct sigaction *act, struct sigaction *old) noexcept
{
	return fails("sigaction")
		? -1
		: next<int (*)(int, const struct sigaction *, struct sigaction *)>("sigaction")(
			  sig, act, old);
}

int chdir(const char *path) noexcept
{
	return fails("chdir") ? -1 : next<int (*)(const char *)>("chdir")(path);
}

int dup(int fd) noexcept
{
	return fails("dup") ? -1 : next<int (*)(int)>("dup")(fd);
}
}
