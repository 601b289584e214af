// SPDX-License-Identifier: MIT
// What this machine allows a run, tried with a set-up known to be good in
// a child forked as a run's is: a user namespace mapping us to root when
// we are not root, a mount namespace with every mount private, a pid
// namespace and a /proc of its own. What it refuses is the one reason a run
// skips; where it passes, every step of a run that fails is the sandbox's
// own fault. So it takes no step of the run's set-up, not even the one
// maker of user namespaces (only the helpers that read and write files,
// and mount_propagation, which the tests' beds use and the run does not):
// a fault there must fail the tests, not skip them.

#include "mount_propagation.hpp"
#include "sandbox_parts.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The threads of this process, as the kernel counts them.
int threads()
{
	std::string status = slurp("/proc/self/status");
	std::size_t at = status.find("\nThreads:");
	return at == std::string::npos
		? 0
		: static_cast<int>(std::strtol(status.c_str() + at + 9, nullptr, 10));
}

std::string user_namespace()
{
	std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
		std::string why = errno_text("unshare(CLONE_NEWUSER)");
		if (errno == EPERM && !is_mount_root("/"))
			why += " (a process in a chroot, as a build daemon's, may not make one)";
		if (errno == EINVAL && threads() > 1)
			why += " (this process has " + std::to_string(threads()) +
				" threads, as under qemu-user, and only a process of one thread "
				"may enter a user namespace)";
		return why;
	}
	if (!write_text("/proc/self/setgroups", "deny") ||
		!write_text("/proc/self/uid_map", "0 " + uid + " 1") ||
		!write_text("/proc/self/gid_map", "0 " + gid + " 1"))
		return errno_text("mapping our user and group to root");
	return "";
}

// The probe's steps; the first that failed, or empty.
std::string try_setup()
{
	std::string why = geteuid() == 0 ? "" : user_namespace();
	if (!why.empty())
		return why;
	if (geteuid() == 0 && unshare(CLONE_NEWNS) != 0)
		return errno_text("unshare(CLONE_NEWNS)");
	why = propagate_every_mount(MS_PRIVATE);
	if (!why.empty())
		return why;
	if (unshare(CLONE_NEWPID) != 0)
		return errno_text("unshare(CLONE_NEWPID)");
	pid_t pid = fork();
	if (pid == 0)
		_exit(mount("proc", "/proc", "proc", 0, nullptr) == 0 ? 0 : errno);
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return errno_text("forking the first process of a pid namespace");
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		return std::string("mounting a /proc of the pid namespace: ") +
			std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EINTR);
	return "";
}

} // namespace

std::string sandbox_refused()
{
	int p[2];
	if (pipe2(p, O_CLOEXEC) != 0)
		return errno_text("refused here: a pipe for the probe");
	pid_t pid = fork();
	if (pid == 0) {
		(void)close(p[0]);
		std::string why = try_setup();
		(void)!write(p[1], why.data(), why.size());
		_exit(0);
	}
	(void)close(p[1]);
	std::string why;
	char buf[512];
	ssize_t n;
	while (pid > 0 && (n = read(p[0], buf, sizeof buf)) > 0)
		why.append(buf, static_cast<std::size_t>(n));
	(void)close(p[0]);
	int status = 0;
	if (pid < 0 || waitpid(pid, &status, 0) != pid)
		return errno_text("refused here: forking the probe");
	if (why.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
		why = "the probe ended with " + std::to_string(status);
	return why.empty() ? "" : "refused here: " + why;
}
