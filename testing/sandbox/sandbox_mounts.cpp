// SPDX-License-Identifier: MIT
// The run's mount namespace, with every mount in it private, so that what
// the run mounts reaches no other namespace. Where our root is not a mount
// point (root in a chroot, as pbuilder builds), "/" cannot be made private
// itself: the mount it lies on is, reached through the root of a process
// of the same mount namespace outside the chroot, an ancestor of ours.
// With no such ancestor, in a user namespace's mounts (autopkgtest's
// unshare bed), the root is bound onto itself instead.

#include "sandbox_parts.hpp"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool same_file(const std::string &a, const std::string &b)
{
	struct stat x, y;
	return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
		x.st_ino == y.st_ino;
}

pid_t parent_of(pid_t pid)
{
	std::string status = slurp("/proc/" + std::to_string(pid) + "/status");
	std::size_t at = status.find("\nPPid:");
	return at == std::string::npos
		? 0
		: static_cast<pid_t>(std::strtol(status.c_str() + at + 6, nullptr, 10));
}

// The root of the nearest ancestor in our mount namespace whose root is
// not ours, opened; -1 when there is none.
int root_outside_chroot()
{
	for (pid_t pid = getppid(); pid > 0; pid = parent_of(pid)) {
		std::string proc = "/proc/" + std::to_string(pid);
		if (same_file(proc + "/ns/mnt", "/proc/self/ns/mnt") &&
			!same_file(proc + "/root/", "/"))
			return open((proc + "/root").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
	}
	return -1;
}

// Binds the root onto itself and enters that mount ("/.." steps onto what
// is mounted on the root), which can then be made private.
bool enter_own_root()
{
	return mount("/", "/", nullptr, MS_BIND | MS_REC, nullptr) == 0 && chdir("/..") == 0 &&
		chroot(".") == 0 && chdir("/") == 0 &&
		mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

} // namespace

bool is_mount_root(const char *path)
{
	struct statx st;
	return statx(AT_FDCWD, path, 0, STATX_BASIC_STATS, &st) == 0 &&
		(st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
		(st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// In a user namespace other than the first, every mount namespace we may
// change was made in it or below it, its mounts copied from the machine's
// as slaves: nothing mounted here propagates to the machine's. The first
// maps every uid to itself.
bool in_user_namespace()
{
	return slurp("/proc/self/uid_map").find(" 4294967295") == std::string::npos;
}

bool private_mounts(sandbox_result &r, bool new_namespace)
{
	if (is_mount_root("/")) {
		if (new_namespace && unshare(CLONE_NEWNS) != 0)
			return sandbox_broke(r, "unshare(CLONE_NEWNS)");
		return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ||
			sandbox_broke(r, "making / private");
	}
	// unshare moves our working directory to its copy in the new namespace.
	int outside = root_outside_chroot();
	if (outside < 0 && in_user_namespace())
		return ((!new_namespace || unshare(CLONE_NEWNS) == 0) && enter_own_root()) ||
			sandbox_broke(
				r, "binding the root of this chroot onto itself, made private");
	bool ok = outside >= 0 && fchdir(outside) == 0 &&
		(!new_namespace || unshare(CLONE_NEWNS) == 0) &&
		mount(nullptr, ".", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 && chdir("/") == 0;
	int err = outside < 0 ? ENOENT : errno;
	if (outside >= 0)
		(void)close(outside);
	errno = err;
	return ok || sandbox_broke(r, "making the mount this chroot lies on private");
}
