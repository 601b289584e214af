// SPDX-License-Identifier: MIT
// The run's mount namespace, with every mount in it private, so that what
// the run mounts reaches no other namespace. A new namespace's mounts are
// peers of the ones they were copied from, so nothing is mounted before
// all of them are private. Our root may be no mount point (root in a
// chroot, as pbuilder builds, or in a chroot in a chroot): "/" cannot be
// made private there, and the mount it lies on cannot be named from inside.
// Entering our own mount namespace again (setns on a pidfd of our own,
// which needs no /proc) puts us at its real root, whence the whole tree is
// made private at once, with no bind that could propagate; then we go back
// to our root and working directory.

#include "sandbox_parts.hpp"

#include <cerrno>
#include <fcntl.h>
#include <initializer_list>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// From the real root of our mount namespace, where setns on self, a pidfd
// of ours, puts us, makes every mount private; then returns to the folders
// root and cwd.
bool private_from_real_root(int self, int root, int cwd)
{
	return setns(self, CLONE_NEWNS) == 0 &&
		mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
		fchdir(root) == 0 && chroot(".") == 0 && fchdir(cwd) == 0;
}

void close_all(std::initializer_list<int> fds)
{
	int err = errno;
	for (int fd : fds)
		if (fd >= 0)
			(void)close(fd);
	errno = err;
}

} // namespace

bool is_mount_root(const char *path)
{
	struct statx st;
	return statx(AT_FDCWD, path, 0, STATX_BASIC_STATS, &st) == 0 &&
		(st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
		(st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

bool private_mounts(sandbox_result &r, bool new_namespace)
{
	if (new_namespace && unshare(CLONE_NEWNS) != 0)
		return sandbox_broke(r, "unshare(CLONE_NEWNS)");
	int self = static_cast<int>(syscall(SYS_pidfd_open, getpid(), 0));
	int cwd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
	// Our root opened as "." from there: qemu-user's -L takes the path "/"
	// itself to its folder of the target's libraries.
	int root = chdir("/") == 0 ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : -1;
	bool ok = self >= 0 && root >= 0 && cwd >= 0 && private_from_real_root(self, root, cwd);
	close_all({self, root, cwd});
	return ok ||
		sandbox_broke(r,
			"making every mount private from the real root of the run's "
			"mount namespace");
}
