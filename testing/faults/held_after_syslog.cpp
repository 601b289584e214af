// SPDX-License-Identifier: MIT
// Preloaded into a program: after each record it sends to the system log,
// the process writes its pid to the file HELD_PID_FILE names and waits until
// a writer opens the FIFO HELD_FIFO names. While it waits, the log daemon
// can read what it learns of the sender from /proc, which it may not once
// the sender has gone. With HELD_BEFORE set, it waits before the record
// instead, as a daemon slow to log would.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

extern "C" void __vsyslog_chk(int priority, int flag, const char *format, va_list ap);

static void hold()
{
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
