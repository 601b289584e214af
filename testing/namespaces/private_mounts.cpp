// SPDX-License-Identifier: MIT
// private_mounts COMMAND [WORD...]
// Runs the command in a mount namespace of its own whose every mount is
// private (mount_propagation: set from the namespace's real root, so also
// in a chroot whose / is no mount point): what it mounts is seen nowhere
// else, and goes when its last process ends. Needs root, of the machine or
// of a user namespace. Exits 1, saying which step failed, where it cannot;
// under `unshare --pid --fork --kill-child`, its processes end with it.

#include "mount_propagation.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	if (argc < 2) {
		(void)std::fputs("usage: private_mounts COMMAND [WORD...]\n", stderr);
		return 2;
	}
	std::string why = unshare(CLONE_NEWNS) == 0
		? propagate_every_mount(MS_PRIVATE)
		: std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
	if (!why.empty()) {
		(void)std::fprintf(stderr, "private_mounts: %s\n", why.c_str());
		return 1;
	}
	(void)execvp(argv[1], argv + 1);
	(void)std::fprintf(stderr, "private_mounts: %s: %s\n", argv[1], std::strerror(errno));
	return 127;
}
