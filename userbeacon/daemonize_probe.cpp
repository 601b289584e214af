// SPDX-License-Identifier: MIT
// Test program: detaches, then logs what a daemon should look like from the
// inside. With the word "wait" it then waits to be killed.

#include "daemonize.hpp"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <syslog.h>
#include <unistd.h>

namespace {

// Field 7 of /proc/self/stat: the controlling terminal, 0 when none.
int tty_nr()
{
	char buf[1024] = {};
	FILE *f = std::fopen("/proc/self/stat", "r");
	if (f == nullptr)
		return -1;
	std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
	(void)std::fclose(f);
	buf[n] = '\0';
	// After the name: state, ppid, pgrp, session, then tty_nr.
	const char *p = std::strrchr(buf, ')');
	if (p == nullptr)
		return -1;
	for (int field = 0; field < 5 && p != nullptr; field++)
		p = std::strchr(p + 1, ' ');
	return p == nullptr ? -1 : static_cast<int>(std::strtol(p + 1, nullptr, 10));
}

bool on_null_device(int fd)
{
	struct stat st;
	return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 3);
}

std::string open_fds()
{
	std::string list;
	DIR *d = opendir("/proc/self/fd");
	if (d == nullptr)
		return "?";
	// One thread: readdir is safe, and readdir_r is deprecated.
	// cppcheck-suppress readdirCalled
	while (dirent *e = readdir(d)) {
		if (e->d_name[0] == '.' || std::strtol(e->d_name, nullptr, 10) == dirfd(d))
			continue;
		if (!list.empty())
			list += ',';
		list += e->d_name;
	}
	(void)closedir(d);
	return list;
}

// The blocked signals by number, or "none".
std::string blocked()
{
	sigset_t mask;
	(void)sigprocmask(SIG_BLOCK, nullptr, &mask);
	std::string list;
	for (int sig = 1; sig < NSIG; sig++)
		if (sigismember(&mask, sig) == 1) {
			if (!list.empty())
				list += ',';
			list += std::to_string(sig);
		}
	return list.empty() ? "none" : list;
}

} // namespace

int main(int argc, char *argv[])
{
	daemonize(argv[0]);
	std::string fds = open_fds();
	char cwd[4096];
	if (getcwd(cwd, sizeof cwd) == nullptr)
		std::strcpy(cwd, "?");
	mode_t mask = umask(0);
	struct sigaction hup;
	(void)sigaction(SIGHUP, nullptr, &hup);
	syslog(LOG_ERR, "leader=%d tty=%d cwd=%s umask=%03o hup=%s mask=%s null=%d%d%d open=%s",
		getsid(0) == getpid(), tty_nr(), cwd, static_cast<unsigned>(mask),
		hup.sa_handler == SIG_IGN ? "ignored" : "default", blocked().c_str(),
		on_null_device(0), on_null_device(1), on_null_device(2), fds.c_str());
	while (argc > 1 && std::strcmp(argv[1], "wait") == 0)
		(void)pause();
	return 0;
}
