// SPDX-License-Identifier: MIT
// How the program starts: the world a shell gives a job on a terminal, or
// one of the other starts a job may ask for.

#include "sandbox_parts.hpp"

#include "proc.hpp"
#include "raw_signal.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void default_signals(const sandbox_job &job)
{
	// Every signal the kernel lets us set, the C library's own included.
	for (int sig = 1; sig < NSIG; sig++)
		if (sig != SIGKILL && sig != SIGSTOP)
			(void)raw_signal_action(sig, false);
	if (job.hup_ignored)
		(void)signal(SIGHUP, SIG_IGN);
	sigset_t mask;
	(void)sigemptyset(&mask);
	if (job.hup_blocked)
		(void)sigaddset(&mask, SIGHUP);
	(void)sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// Tells the runner why the job could not be set up, then ends: a skip
// where the machine's limits are the cause, else a sandbox that broke.
[[noreturn]] void not_set_up(const sandbox_wiring &w, bool refusal, const std::string &why)
{
	std::string text = (refusal ? "S" : "B") + errno_text(why);
	(void)!write(w.setup, text.data(), text.size());
	_exit(125);
}

// The planted pipes go in with the soft limit at the hard one, so that a
// number at or past the job's limits can still be planted; then the job's
// limits, or the ones we started with.
void plant(const sandbox_job &job, const sandbox_wiring &w)
{
	rlimit start;
	if (getrlimit(RLIMIT_NOFILE, &start) != 0)
		not_set_up(w, false, "getrlimit");
	rlimit rl = {start.rlim_max, start.rlim_max};
	if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
		not_set_up(w, false, "setrlimit to the hard limit");
	for (const auto &[end, number] : w.planted)
		if (dup2(end, number) != number)
			not_set_up(w,
				errno == EBADF && static_cast<rlim_t>(number) >= start.rlim_max,
				"planting a pipe at " + std::to_string(number) +
					" with a hard limit of " + std::to_string(start.rlim_max));
	rl = job.hard_nofile != 0 ? rlimit{job.soft_nofile, job.hard_nofile} : start;
	if (setrlimit(RLIMIT_NOFILE, &rl) != 0)
		not_set_up(w, errno == EPERM && rl.rlim_max > start.rlim_max,
			"setting the job's descriptor limits " + std::to_string(rl.rlim_cur) +
				" and " + std::to_string(rl.rlim_max) +
				" beside this machine's hard limit of " +
				std::to_string(start.rlim_max));
}

} // namespace

void start_program(const sandbox_job &job, const sandbox_wiring &w)
{
	// Before the working directory changes: an emulator may know its
	// program by a relative path.
	std::vector<std::string> env = job.env;
	if (!job.preload.empty())
		env.push_back(preload_entry(job));
	exec_words cmd = emulated({job.path, job.argv, env});
	if (!join_terminal(job, w.tty))
		not_set_up(w, false, "taking the terminal");
	(void)dup2(w.out, 1);
	(void)dup2(w.err, 2);
	// Nothing the runner holds reaches the program: only the planted pipes,
	// which dup2 puts in after this without close-on-exec.
	(void)close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
	plant(job, w);
	(void)umask(077);
	if (chdir("/tmp") != 0)
		not_set_up(w, false, "changing to /tmp");
	if (job.std_closed)
		(void)close_range(0, 2, 0);
	default_signals(job);
	std::vector<char *> argv = argv_of(cmd.argv);
	std::vector<char *> envp = env_with(cmd.env);
	(void)execve(cmd.path.c_str(), argv.data(), envp.data());
	_exit(127);
}
