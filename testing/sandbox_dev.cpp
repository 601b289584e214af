// SPDX-License-Identifier: MIT
// The private /dev: a tmpfs, filled while the real /dev is still visible,
// then moved over it.

#include "sandbox_parts.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool touch(const std::string &path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	return fd >= 0 && close(fd) == 0;
}

} // namespace

std::string errno_text(const std::string &what)
{
	return what + ": " + std::strerror(errno);
}

std::string slurp(const std::string &path)
{
	std::string text;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	char buf[4096];
	ssize_t n;
	while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
		text.append(buf, static_cast<std::size_t>(n));
	if (fd >= 0)
		(void)close(fd);
	return text;
}

std::string sandbox_enter(const sandbox_job &job)
{
	if (unshare(CLONE_NEWNS) != 0)
		return errno_text("unshare(CLONE_NEWNS)");
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return errno_text("making / private");
	char dir[] = "/tmp/sandbox-dev.XXXXXX";
	if (mkdtemp(dir) == nullptr)
		return errno_text("mkdtemp");
	std::string d = dir;
	bool ok = mount("sandbox", dir, "tmpfs", 0, "mode=755") == 0;
	if (job.null_is_directory)
		ok = ok && mkdir((d + "/null").c_str(), 0755) == 0;
	else
		ok = ok && touch(d + "/null") &&
			mount("/dev/null", (d + "/null").c_str(), nullptr, MS_BIND, nullptr) == 0;
	ok = ok && touch(d + "/console") && mount(dir, "/dev", nullptr, MS_MOVE, nullptr) == 0;
	std::string why = ok ? "" : errno_text("a private /dev");
	(void)rmdir(dir);
	return why;
}
