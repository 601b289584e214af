// SPDX-License-Identifier: MIT
// The one place that makes a user namespace: the sandbox's runs, and
// through in_user_namespace the emulated test programs and the check that
// another user may make one.

#include "user_namespace.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

std::string failed(const char *step)
{
	return std::string(step) + ": " + std::strerror(errno);
}

} // namespace

bool write_text(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	bool ok =
		fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
	if (fd >= 0)
		(void)close(fd);
	return ok;
}

std::string enter_user_namespace(int also)
{
	std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
	if (unshare(CLONE_NEWUSER | also) != 0)
		return failed("unshare(CLONE_NEWUSER)");
	// Without this, an unprivileged process may not write its gid_map.
	if (!write_text("/proc/self/setgroups", "deny"))
		return failed("writing deny to /proc/self/setgroups");
	if (!write_text("/proc/self/uid_map", "0 " + uid + " 1"))
		return failed("mapping our user to root in /proc/self/uid_map");
	if (!write_text("/proc/self/gid_map", "0 " + gid + " 1"))
		return failed("mapping our group to root in /proc/self/gid_map");
	return "";
}
