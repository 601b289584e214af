// SPDX-License-Identifier: MIT

#include "daemonize.hpp"

#include "error.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

// Descriptors below this are closed when the hard limit is unlimited.
constexpr rlim_t unlimited_bound = 1024;

// Forks; the parent exits with status 0 and the child returns. A parent
// told to wait first exits only once the child has ended, and leaves it
// unreaped for whoever reaps it next. A service manager that takes the one
// process left at the starter's exit for the daemon then finds the daemon,
// not the first child, whose exit would end the service and kill the daemon.
static void leave_parent(const char *name, bool wait_for_child)
{
	pid_t pid = fork();
	if (pid < 0)
		err_quit("%s: can't fork", name);
	if (pid == 0)
		return;
	siginfo_t info;
	while (wait_for_child &&
		waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
		errno == EINTR) {
	}
	std::exit(0);
}

static void ignore_hangups(const char *name)
{
	struct sigaction sa = {};
	sa.sa_handler = SIG_IGN;
	(void)sigemptyset(&sa.sa_mask);
	sa.sa_flags = 0;
	if (sigaction(SIGHUP, &sa, nullptr) < 0)
		err_quit("%s: can't ignore SIGHUP", name);
}

// Closes descriptors 0 to bound - 1: one call where the kernel has
// close_range, so the cost does not grow with the limit; else one by one.
static void close_below(rlim_t bound)
{
	if (bound == 0)
		return;
	unsigned int last = bound - 1 > UINT_MAX ? UINT_MAX : static_cast<unsigned int>(bound - 1);
	if (close_range(0, last, 0) == 0)
		return;
	for (rlim_t fd = 0; fd < bound && fd <= INT_MAX; fd++)
		(void)close(static_cast<int>(fd));
}

// Log tools take the tag for the program's name only without a directory:
// the part after the last '/', still a pointer into name.
static const char *log_identity(const char *name)
{
	const char *slash = std::strrchr(name, '/');
	const char *last = slash == nullptr ? name : slash + 1;
	return *last == '\0' ? daemonize_default_name : last;
}

void daemonize(const char *name)
{
	(void)umask(0);
	struct rlimit rl;
	if (getrlimit(RLIMIT_NOFILE, &rl) < 0)
		err_quit("%s: can't get file limit", name);
	// A hang-up of the terminal before setsid (its window closing) reaches
	// the first child while it is still in the terminal's foreground group:
	// hold the signal blocked until it is ignored, which discards one that
	// arrived in between.
	sigset_t hup, start_mask;
	(void)sigemptyset(&hup);
	(void)sigaddset(&hup, SIGHUP);
	(void)sigprocmask(SIG_BLOCK, &hup, &start_mask);
	leave_parent(name, true);
	(void)setsid();
	ignore_hangups(name);
	(void)sigprocmask(SIG_SETMASK, &start_mask, nullptr);
	leave_parent(name, false);
	if (chdir("/") < 0)
		err_quit("%s: can't change directory to /", name);
	close_below(rl.rlim_max == RLIM_INFINITY ? unlimited_bound : rl.rlim_max);
	int fd0 = open("/dev/null", O_RDWR);
	int fd1 = dup(0);
	int fd2 = dup(0);
	openlog(log_identity(name), LOG_CONS, LOG_DAEMON);
	if (fd0 != 0 || fd1 != 1 || fd2 != 2) {
		syslog(LOG_ERR, "unexpected file descriptors %d %d %d", fd0, fd1, fd2);
		std::exit(1);
	}
}
