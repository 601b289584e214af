// SPDX-License-Identifier: MIT
// A systemd-journald of the run's own, as Debian 12 has at /dev/log by
// default: started by hand, not by systemd, with its /run and journal
// folder in the run's folder, so that it never writes to the machine's.

#include "sandbox.hpp"

#include <fstream>
#include <linux/magic.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

bool found(std::string_view program)
{
	return !program.empty() && !program.ends_with("NOTFOUND") &&
		access(std::string(program).c_str(), X_OK) == 0;
}

// Volatile storage, in /run/log/journal; nothing read from the kernel or
// passed on to a console, wall or syslog daemon.
constexpr const char *settings = "[Journal]\n"
				 "Storage=volatile\n"
				 "ReadKMsg=no\n"
				 "Audit=no\n"
				 "ForwardToSyslog=no\n"
				 "ForwardToKMsg=no\n"
				 "ForwardToConsole=no\n"
				 "ForwardToWall=no\n";

bool write_settings(const std::string &run)
{
	std::string d = run + "/systemd/journald.conf.d";
	if (mkdir((run + "/systemd").c_str(), 0755) != 0 || mkdir(d.c_str(), 0755) != 0)
		return false;
	std::ofstream conf(d + "/sandbox.conf");
	conf << settings;
	return static_cast<bool>(conf.flush());
}

bool fs_is(const char *path, decltype(statfs::f_type) type)
{
	struct statfs fs;
	return statfs(path, &fs) == 0 && fs.f_type == type;
}

} // namespace

std::string journald_missing()
{
	if (!found(TESTING_JOURNALD) || !found(TESTING_JOURNALCTL))
		return "systemd-journald or journalctl is not installed (Debian package systemd)";
	// It finds its own cgroup there, and will not start without it: a
	// cgroup2 there, or a tmpfs holding the cgroup2 at unified/ (hybrid) or
	// the systemd hierarchy at systemd/ (v1). A /sys mounted without its
	// cgroups (a chroot's) has only sysfs's empty folder.
	if (!fs_is("/sys/fs/cgroup", CGROUP2_SUPER_MAGIC) &&
		!(fs_is("/sys/fs/cgroup", TMPFS_MAGIC) &&
			(fs_is("/sys/fs/cgroup/unified", CGROUP2_SUPER_MAGIC) ||
				fs_is("/sys/fs/cgroup/systemd", CGROUP_SUPER_MAGIC) ||
				fs_is("/sys/fs/cgroup/systemd", CGROUP2_SUPER_MAGIC))))
		return "systemd-journald needs the cgroup file system at /sys/fs/cgroup, and none "
		       "is mounted here (a chroot without /sys, or with /sys but not its cgroups)";
	return "";
}

sandbox_job with_journald(sandbox_job job, const std::string &dir, const std::string &format)
{
	std::string run = dir + "/run", journal = dir + "/journal";
	job.scratch = dir;
	if (mkdir(run.c_str(), 0755) != 0 || !write_settings(run) ||
		mkdir(journal.c_str(), 0755) != 0)
		return job; // The run then finds no /dev/log and says so.
	job.binds.push_back({run, "/run"});
	// A flush must never reach the machine's persistent journal.
	struct stat st;
	if (stat("/var/log/journal", &st) == 0)
		job.binds.push_back({journal, "/var/log/journal"});
	job.log_socket = false;
	job.log_link = "/run/systemd/journal/dev-log";
	// Its own messages to its stderr, never to /dev/kmsg.
	job.service = {"/usr/bin/env", "SYSTEMD_LOG_TARGET=console", TESTING_JOURNALD};
	job.read_back_command = {TESTING_JOURNALCTL, "--no-pager", "-q", "-D", "/run/log/journal",
		"-o", format, "_TRANSPORT=syslog"};
	return job;
}
