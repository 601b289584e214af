// SPDX-License-Identifier: MIT
// The terminal of a run, both halves: the runner leads a session whose
// controlling terminal is a pty, and the program takes its place there as
// a shell's job, or as a session leader of its own.

#include "sandbox_parts.hpp"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

std::string open_terminal(const sandbox_job &job, sandbox_tty &tty)
{
	(void)setsid();
	tty.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty.master < 0 || grantpt(tty.master) != 0 || unlockpt(tty.master) != 0)
		return errno_text("posix_openpt");
	// One thread: ptsname's static buffer is safe here.
	// cppcheck-suppress ptsnameCalled
	const char *name = ptsname(tty.master);
	tty.slave = name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (tty.slave < 0)
		return errno_text("opening the pty's slave");
	// A job runs on the runner's terminal; a leader makes the pty its own.
	if (job.start == sandbox_start::terminal_job && ioctl(tty.slave, TIOCSCTTY, 0) != 0)
		return errno_text("TIOCSCTTY");
	return "";
}

bool join_terminal(const sandbox_job &job, int tty)
{
	int in = tty;
	switch (job.start) {
	case sandbox_start::terminal_job:
		// As a shell does: own group, then the terminal's foreground, with
		// SIGTTOU held off while a background group asks for it.
		(void)signal(SIGTTOU, SIG_IGN);
		if (setpgid(0, 0) != 0 || tcsetpgrp(tty, getpid()) != 0)
			return false;
		break;
	case sandbox_start::terminal_leader:
		if (setsid() < 0 || ioctl(tty, TIOCSCTTY, 0) != 0)
			return false;
		break;
	case sandbox_start::own_session:
		if (setsid() < 0)
			return false;
		in = open("/dev/null", O_RDONLY);
		break;
	}
	return dup2(in, 0) == 0;
}
