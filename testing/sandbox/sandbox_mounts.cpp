// SPDX-License-Identifier: MIT
// The run's mount namespace, with every mount in it private, so that what
// the run mounts reaches no other namespace. A new namespace's mounts are
// peers of the ones they were copied from, so nothing is mounted before
// all of them are private (mount_propagation, which also stands where our
// root is no mount point, as in a chroot).

#include "mount_propagation.hpp"
#include "sandbox_parts.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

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
	std::string why = propagate_every_mount(MS_PRIVATE);
	if (why.empty())
		return true;
	r.broken = "making every mount of the run's mount namespace private: " + why;
	return false;
}
