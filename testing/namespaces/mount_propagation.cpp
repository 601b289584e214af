// SPDX-License-Identifier: MIT
// The propagation of a whole mount namespace, for the sandbox, its probe,
// the tests' beds and the program private_mounts. In a chroot, "/" may be
// no mount point, and the mount it lies on cannot be named from inside;
// but entering our own mount namespace again (setns on a pidfd of our own,
// which needs no /proc) puts us at its real root, where the whole tree
// takes the type at once, with no bind that could propagate. Then we go
// back to our root and working directory.

#include "mount_propagation.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::string failed(const char *step)
{
	return std::string(step) + ": " + std::strerror(errno);
}

std::string from_real_root(int self, int root, int cwd, unsigned long type)
{
	if (setns(self, CLONE_NEWNS) != 0)
		return failed("entering our mount namespace again, at its real root");
	if (mount(nullptr, "/", nullptr, MS_REC | type, nullptr) != 0)
		return failed("setting the propagation of every mount from the real root");
	if (fchdir(root) != 0 || chroot(".") != 0 || fchdir(cwd) != 0)
		return failed("going back to our root and working directory");
	return "";
}

void close_open(int fd)
{
	if (fd >= 0)
		(void)close(fd);
}

} // namespace

std::string propagate_every_mount(unsigned long type)
{
	int self = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
	int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	// Our root opened as "." from there: qemu-user's -L takes the path "/"
	// itself to its folder of the target's libraries.
	int root = chdir("/") == 0 ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
	std::string why = self < 0 || root < 0 || cwd < 0
		? failed("opening a pidfd of ours, our working directory and /")
		: from_real_root(self, root, cwd, type);
	int err = errno;
	close_open(self);
	close_open(root);
	close_open(cwd);
	errno = err;
	return why;
}
