// SPDX-License-Identifier: MIT
// How the program starts: the world a shell gives a job on a terminal, or
// one of the other starts a job may ask for.

#include "sandbox_parts.hpp"

#include "proc.hpp"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void default_signals(const sandbox_job &job)
{
	struct sigaction sa = {};
	sa.sa_handler = SIG_DFL;
	for (int sig = 1; sig < NSIG; sig++)
		(void)sigaction(sig, &sa, nullptr);
	if (job.hup_ignored)
		(void)signal(SIGHUP, SIG_IGN);
	sigset_t mask;
	(void)sigemptyset(&mask);
	if (job.hup_blocked)
		(void)sigaddset(&mask, SIGHUP);
	(void)sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Puts the child where the job says; false when the terminal would not take it.
bool take_place(const sandbox_job &job, int tty)
{
	switch (job.start) {
	case sandbox_start::terminal_job:
		// As a shell does: own group, then the terminal's foreground, with
		// SIGTTOU held off while a background group asks for it.
		(void)signal(SIGTTOU, SIG_IGN);
		return setpgid(0, 0) == 0 && tcsetpgrp(tty, getpid()) == 0;
	case sandbox_start::terminal_leader:
		return setsid() >= 0 && ioctl(tty, TIOCSCTTY, 0) == 0;
	case sandbox_start::own_session:
		return setsid() >= 0;
	}
	return false;
}

// The planted pipes go in with the soft limit at the hard one, so that a
// number at or past the job's limits can still be planted; then the job's
// limits, or the ones we started with.
void plant(const sandbox_job &job, const sandbox_wiring &w)
{
	rlimit start;
	(void)getrlimit(RLIMIT_NOFILE, &start);
	rlimit rl = {start.rlim_max, start.rlim_max};
	(void)setrlimit(RLIMIT_NOFILE, &rl);
	for (const auto &[end, number] : w.planted)
		(void)dup2(end, number);
	rl = job.hard_nofile != 0 ? rlimit{job.soft_nofile, job.hard_nofile} : start;
	(void)setrlimit(RLIMIT_NOFILE, &rl);
}

void write_loginuid(const std::string &uid)
{
	int fd = open("/proc/self/loginuid", O_WRONLY | O_CLOEXEC);
	if (fd < 0 || write(fd, uid.data(), uid.size()) < 0)
		_exit(126);
	(void)close(fd);
}

} // namespace

std::string open_tty(sandbox_tty &tty)
{
	tty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty.master < 0 || grantpt(tty.master) != 0 || unlockpt(tty.master) != 0)
		return errno_text("posix_openpt");
	// One thread: ptsname's static buffer is safe here.
	// cppcheck-suppress ptsnameCalled
	const char *name = ptsname(tty.master);
	tty.slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
	return tty.slave < 0 ? errno_text("opening the pty's slave") : "";
}

void start_program(const sandbox_job &job, const sandbox_wiring &w)
{
	if (!take_place(job, w.tty))
		_exit(125);
	int in = job.start == sandbox_start::own_session ? open("/dev/null", O_RDONLY) : w.tty;
	(void)dup2(in, 0);
	(void)dup2(w.out, 1);
	(void)dup2(w.err, 2);
	if (!job.loginuid.empty())
		write_loginuid(job.loginuid);
	// Nothing the runner holds reaches the program: only the planted pipes,
	// which dup2 puts in after this without close-on-exec.
	(void)close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
	plant(job, w);
	(void)umask(077);
	if (chdir("/tmp") != 0)
		_exit(125);
	if (job.std_closed)
		(void)close_range(0, 2, 0);
	default_signals(job);
	std::vector<char *> argv = argv_of(job.argv);
	std::vector<char *> envp = env_with(job.env);
	(void)execve(job.path.c_str(), argv.data(), envp.data());
	_exit(127);
}
