// SPDX-License-Identifier: MIT
// The private /dev: a folder on the ordinary file system with the real null
// device bound onto a file in it and a pty instance of its own, bound over
// /dev in a mount namespace of our own. Not root, we first enter a user
// namespace that maps us to root.

#include "sandbox_parts.hpp"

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

bool write_file(const char *path, const std::string &text)
{
	int fd = open(path, O_WRONLY | O_CLOEXEC);
	bool ok =
		fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
	if (fd >= 0)
		(void)close(fd);
	return ok;
}

// Root inside a new user namespace, as the one user and group we are.
// A device node mounted in a tmpfs of that namespace cannot be opened for
// writing, which is why the folder lies on the file system we were given.
std::string enter_user_namespace()
{
	std::string uid = std::to_string(getuid()), gid = std::to_string(getgid());
	if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
		return errno == EINVAL
			? "a process of more than one thread, as under qemu-user, cannot enter a "
			  "user namespace"
			: errno_text("user namespaces are refused here: unshare(CLONE_NEWUSER)");
	if (!write_file("/proc/self/setgroups", "deny") ||
		!write_file("/proc/self/uid_map", "0 " + uid + " 1") ||
		!write_file("/proc/self/gid_map", "0 " + gid + " 1"))
		return errno_text("user namespaces are refused here: mapping our user to root");
	return "";
}

std::string enter_mount_namespace()
{
	return unshare(CLONE_NEWNS) == 0
		? ""
		: errno_text("mount namespaces are refused here: unshare(CLONE_NEWNS)");
}

// What this machine refuses us: a skip, not a fault of ours.
bool refused(int err)
{
	return err == EPERM || err == EACCES || err == ENOSPC || err == ENOSYS || err == EINVAL;
}

// The login uid is inherited from here. Once set, it can be changed only
// with CAP_AUDIT_CONTROL in the first user namespace.
void set_loginuid(const std::string &uid, sandbox_result &r)
{
	std::string now = slurp("/proc/self/loginuid");
	if (uid.empty() || now == uid)
		return;
	if (!write_file("/proc/self/loginuid", uid))
		r.skipped = errno_text("setting the login uid (" + now + " now, " + uid +
			" wanted) needs CAP_AUDIT_CONTROL once it is set");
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

std::string sandbox_dir()
{
	char dir[] = "/tmp/sandbox-dev.XXXXXX";
	if (mkdtemp(dir) == nullptr || chmod(dir, 0755) != 0)
		return "";
	return dir;
}

void sandbox_dir_remove(const std::string &dir)
{
	std::error_code ignored;
	(void)std::filesystem::remove_all(dir, ignored);
}

void sandbox_enter(const sandbox_job &job, const std::string &dir, sandbox_result &r)
{
	r.skipped = geteuid() == 0 ? enter_mount_namespace() : enter_user_namespace();
	if (!r.skipped.empty())
		return;
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
		(refused(errno) ? r.skipped : r.broken) = errno_text("making / private");
		return;
	}
	std::string null = dir + "/null";
	bool ok = job.null_is_directory
		? mkdir(null.c_str(), 0755) == 0
		: touch(null) && mount("/dev/null", null.c_str(), nullptr, MS_BIND, nullptr) == 0;
	// A pty instance of our own, so that a terminal can be opened inside.
	std::string pts = dir + "/pts";
	ok = ok &&
		(job.log_link.empty() ||
			symlink(job.log_link.c_str(), (dir + "/log").c_str()) == 0);
	ok = ok && touch(dir + "/console") && mkdir(pts.c_str(), 0755) == 0 &&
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
	set_loginuid(job.loginuid, r);
}
