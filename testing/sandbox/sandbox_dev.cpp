// SPDX-License-Identifier: MIT
// The private /dev: a folder on the ordinary file system with the real null
// device bound onto a file in it and a pty instance of its own, bound over
// /dev in a mount namespace of our own. Not root, we first enter a user
// namespace that maps us to root.

#include "sandbox_parts.hpp"

#include "temp_folder.hpp"
#include "user_namespace.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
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

// Root inside a new user namespace, as the one user and group we are.
// A device node mounted in a tmpfs of that namespace cannot be opened for
// writing, which is why the folder lies on the file system we were given.
bool user_and_mount_namespace(sandbox_result &r)
{
	r.broken = enter_user_namespace(CLONE_NEWNS);
	return r.broken.empty();
}

// The login uid is inherited from here. Once set, only CAP_AUDIT_CONTROL in
// the first user namespace may change it (EPERM otherwise): the run then
// keeps the session's, and the runner says which it has. session is the
// one read before any user namespace, where a uid it does not map reads
// as unset.
void set_loginuid(const std::string &uid, const std::string &session, sandbox_result &r)
{
	if (!uid.empty() && slurp("/proc/self/loginuid") != uid &&
		!write_text("/proc/self/loginuid", uid) &&
		!(errno == EPERM && session != "4294967295"))
		(void)sandbox_broke(r, "setting the login uid to " + uid);
}

} // namespace

bool sandbox_broke(sandbox_result &r, const std::string &step)
{
	r.broken = errno_text(step);
	return false;
}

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

std::string sandbox_dir()
{
	std::string dir = temp_folder("sandbox-dev");
	return dir.empty() || chmod(dir.c_str(), 0755) != 0 ? "" : dir;
}

void sandbox_dir_remove(const std::string &dir)
{
	std::error_code ignored;
	(void)std::filesystem::remove_all(dir, ignored);
}

void sandbox_enter(const sandbox_job &job, const std::string &dir, sandbox_result &r)
{
	std::string session = slurp("/proc/self/loginuid");
	if (geteuid() == 0 ? !private_mounts(r, true)
			   : !user_and_mount_namespace(r) || !private_mounts(r, false))
		return;
	std::string null = dir + "/null";
	bool ok = job.null_is_directory
		? mkdir(null.c_str(), 0755) == 0
		: touch(null) && mount("/dev/null", null.c_str(), nullptr, MS_BIND, nullptr) == 0;
	// A pty instance of our own, so that a terminal can be opened inside.
	std::string pts = dir + "/pts";
	ok = ok &&
		(job.log_link.empty() ||
			symlink(job.log_link.c_str(), (dir + "/log").c_str()) == 0);
	ok = ok && link_preloads(job, dir) && touch(dir + "/console") &&
		mkdir(pts.c_str(), 0755) == 0 &&
		mount("devpts", pts.c_str(), "devpts", 0, "newinstance,ptmxmode=0666") == 0 &&
		symlink("pts/ptmx", (dir + "/ptmx").c_str()) == 0 &&
		mount(dir.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr) == 0;
	if (!ok) {
		r.broken = errno_text("a private /dev in " + dir);
		return;
	}
	for (const sandbox_bind &b : job.binds)
		if (mount(b.from.c_str(), b.to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) {
			r.broken = errno_text("binding " + b.from + " over " + b.to);
			return;
		}
	set_loginuid(job.loginuid, session, r);
}
