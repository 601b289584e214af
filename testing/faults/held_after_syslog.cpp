// SPDX-License-Identifier: MIT
// Preloaded into a program: after each record it sends to the system log,
// the process writes its pid to the file HELD_PID_FILE names and waits until
// a writer opens the FIFO HELD_FIFO names. While it waits, the log daemon
// can read what it learns of the sender from /proc, which it may not once
// the sender has gone. With HELD_BEFORE set, it waits before the record
// instead, as a daemon slow to log would. HELD_IDS_FILE, when set, names a
// file to which each call of syslog, held or not, adds a line "pid P sid
// S": the caller and its session, which the log daemon's view of the
// record does not keep. With HELD_FORK_WAITS set, fork returns in the
// parent only once the pid file has been written (or after 20 s): a
// detaching program's starter, and its first child, then exit only when
// the daemon is at its hold, so that what the starter's exit sets off finds
// the daemon there. HELD_START_FILE, when set, names a file to which each
// program started with the preload adds, before its main and any fork, a
// line "pid P sid S exe PATH": the process its starter started, the session
// it was started in, and the executable it runs. That process is never
// held: it is no daemon, and holding it would hold its starter.

#include "time_factor.hpp"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <time.h>
#include <unistd.h>

extern "C" void __vsyslog_chk(int priority, int flag, const char *format, va_list ap);

static void write_ids()
{
	const char *ids_file = std::getenv("HELD_IDS_FILE");
	if (ids_file == nullptr)
		return;
	if (FILE *f = std::fopen(ids_file, "a")) {
		(void)std::fprintf(f, "pid %d sid %d\n", static_cast<int>(getpid()),
			static_cast<int>(getsid(0)));
		(void)std::fclose(f);
	}
}

// Runs where the program starts, not in a process it forks: the pid goes
// into the environment as HELD_START_PID, which a forked child inherits and
// the next program started replaces.
__attribute__((constructor)) static void write_start()
{
	const char *start_file = std::getenv("HELD_START_FILE");
	if (start_file == nullptr)
		return;
	// Opened before setenv, which may move what getenv gave.
	FILE *f = std::fopen(start_file, "a");
	char pid[32];
	(void)std::snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
	(void)setenv("HELD_START_PID", pid, 1);
	char exe[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", exe, sizeof exe - 1);
	exe[length > 0 ? length : 0] = '\0';
	if (f != nullptr) {
		(void)std::fprintf(
			f, "pid %s sid %d exe %s\n", pid, static_cast<int>(getsid(0)), exe);
		(void)std::fclose(f);
	}
}

static bool started_here()
{
	const char *start = std::getenv("HELD_START_PID");
	char pid[32];
	(void)std::snprintf(pid, sizeof pid, "%d", static_cast<int>(getpid()));
	return start != nullptr && std::strcmp(start, pid) == 0;
}

static void hold()
{
	write_ids();
	if (started_here())
		return;
	const char *pid_file = std::getenv("HELD_PID_FILE");
	const char *fifo = std::getenv("HELD_FIFO");
	if (pid_file == nullptr || fifo == nullptr)
		return;
	if (FILE *f = std::fopen(pid_file, "w")) {
		(void)std::fprintf(f, "%d\n", static_cast<int>(getpid()));
		(void)std::fclose(f);
	}
	int fd = open(fifo, O_RDONLY | O_CLOEXEC);
	if (fd >= 0)
		(void)close(fd);
}

static bool before()
{
	return std::getenv("HELD_BEFORE") != nullptr;
}

// Waits until the pid file has something in it; gives up after 20 s (times
// the factor), so that a program whose daemon never logs fails its test
// rather than hangs.
static void wait_for_pid_file()
{
	const char *pid_file = std::getenv("HELD_PID_FILE");
	if (pid_file == nullptr)
		return;
	timespec pause = {0, 10L * 1000 * 1000};
	struct stat st = {};
	for (long waited = 0; waited < 2000 * time_factor(); waited++) {
		if (stat(pid_file, &st) == 0 && st.st_size > 0)
			return;
		(void)nanosleep(&pause, nullptr);
	}
}

extern "C" pid_t fork()
{
	auto next = reinterpret_cast<pid_t (*)()>(dlsym(RTLD_NEXT, "fork"));
	pid_t pid = next();
	if (pid > 0 && std::getenv("HELD_FORK_WAITS") != nullptr)
		wait_for_pid_file();
	return pid;
}

extern "C" void syslog(int priority, const char *format, ...)
{
	if (before())
		hold();
	va_list ap;
	va_start(ap, format);
	vsyslog(priority, format, ap);
	va_end(ap);
	if (!before())
		hold();
}

// What a fortified build calls for syslog.
extern "C" void __syslog_chk(int priority, int flag, const char *format, ...)
{
	if (before())
		hold();
	va_list ap;
	va_start(ap, format);
	__vsyslog_chk(priority, flag, format, ap);
	va_end(ap);
	if (!before())
		hold();
}
