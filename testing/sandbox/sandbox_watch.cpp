// SPDX-License-Identifier: MIT
// The watch: in the runner, the init of the run's pid namespace, start the
// program, collect its output and records, and reap every process of the
// run.

#include "sandbox_parts.hpp"

#include "proc.hpp"
#include "time_factor.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

struct watch {
	int fds[3]; // stdout, stderr, log socket; -1 when closed or absent
	pid_t starter;
	pid_t service; // not part of the run; 0 when there is none
	bool starter_reaped;
};

void read_streams(watch &w, sandbox_result &r)
{
	std::string *sinks[2] = {&r.out, &r.err};
	for (int i = 0; i < 2; i++) {
		char buf[4096];
		ssize_t n;
		while (w.fds[i] >= 0 && (n = read(w.fds[i], buf, sizeof buf)) != 0) {
			if (n < 0)
				break;
			sinks[i]->append(buf, static_cast<std::size_t>(n));
		}
		if (w.fds[i] >= 0 && n == 0) {
			(void)close(w.fds[i]);
			w.fds[i] = -1;
		}
	}
	if (w.fds[2] >= 0 && !receive_records(w.fds[2], r.records) &&
		r.broken.find("[a record came cut]") == std::string::npos)
		r.broken += "[a record came cut]";
}

// The processes of the run still alive: as the pid namespace's init the
// runner is the parent of every orphan, and each is ours before its parent
// can be reaped.
std::vector<pid_t> run_processes(const watch &w)
{
	std::vector<pid_t> pids;
	std::string list = slurp("/proc/thread-self/children");
	for (std::size_t pos = 0, end; (end = list.find(' ', pos)) != std::string::npos;
		pos = end + 1) {
		pid_t pid = static_cast<pid_t>(std::stol(list.substr(pos, end - pos)));
		if (pid != w.service)
			pids.push_back(pid);
	}
	return pids;
}

// Reaps what has ended; false once no process of the run is left.
bool reap(watch &w, sandbox_result &r)
{
	int status;
	pid_t pid;
	while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
		if (pid == w.starter) {
			r.status = status;
			w.starter_reaped = true;
		} else if (pid == w.service) {
			r.broken +=
				"[the service ended before the run: " + status_text(status) + "]";
			w.service = 0;
		} else {
			r.others.push_back({pid, status});
		}
	}
	return !run_processes(w).empty();
}

bool at_eof(int fd)
{
	pollfd p = {fd, POLLIN, 0};
	char c;
	return poll(&p, 1, 0) == 1 && read(fd, &c, 1) == 0;
}

struct planted_pipes {
	std::vector<int> read_ends;
	std::vector<std::pair<int, int>> write_ends; // {fd, number to plant at}
};

bool make_pipes(const sandbox_job &job, planted_pipes &p)
{
	for (int number : job.plant_fds) {
		int fds[2];
		if (pipe2(fds, O_CLOEXEC) != 0)
			return false;
		p.read_ends.push_back(fds[0]);
		p.write_ends.emplace_back(fds[1], number);
	}
	return true;
}

// A waiting daemon: once it is the only process left, only it could hold
// the planted pipes open.
void check_planted_and_kill(const sandbox_job &job, const planted_pipes &p, sandbox_result &r)
{
	for (std::size_t i = 0; i < p.read_ends.size(); i++)
		if (at_eof(p.read_ends[i]))
			r.closed_fds.push_back(job.plant_fds[i]);
	(void)kill(r.records.front().pid, SIGKILL);
}

// fd, or a copy of it at a number that no planted pipe takes.
int clear_of_planted(int fd, const sandbox_job &job)
{
	auto planted = [&job](int n) {
		return std::find(job.plant_fds.begin(), job.plant_fds.end(), n) !=
			job.plant_fds.end();
	};
	while (planted(fd))
		fd = fcntl(fd, F_DUPFD_CLOEXEC, fd + 1);
	return fd;
}

// Nothing on the set-up pipe once it closes: the program was executed.
void took_its_start(int setup, sandbox_result &r)
{
	std::string why;
	char buf[512];
	ssize_t n;
	while ((n = read(setup, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
		why.append(buf, static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
	(void)close(setup);
	if (!why.empty())
		(why[0] == 'S' ? r.skipped : r.broken) = why.substr(1);
}

} // namespace

void run_and_watch(const sandbox_job &job, int log, int tty, pid_t service, sandbox_result &r)
{
	int out[2], err[2], setup[2];
	planted_pipes planted;
	if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0 ||
		pipe2(setup, O_CLOEXEC) != 0 || !make_pipes(job, planted)) {
		r.broken = errno_text("pipe2");
		return;
	}
	pid_t pid = fork();
	if (pid == 0)
		start_program(job,
			{out[1], err[1], tty, planted.write_ends, clear_of_planted(setup[1], job)});
	(void)close(out[1]);
	(void)close(err[1]);
	(void)close(setup[1]);
	took_its_start(setup[0], r);
	for (const auto &end : planted.write_ends)
		(void)close(end.first);
	watch w = {{out[0], err[0], log}, pid, service, false};
	bool daemon_killed = false;
	bool ended = false;
	// A run that goes wrong ends here, not in CTest's time-out, and says
	// after how long.
	const std::chrono::seconds run_limit(job.run_seconds);
	for (auto end = clock_type::now() + time_limit(run_limit);
		!ended && clock_type::now() < end;) {
		pollfd p[3] = {{w.fds[0], POLLIN, 0}, {w.fds[1], POLLIN, 0}, {w.fds[2], POLLIN, 0}};
		(void)poll(p, 3, 10);
		read_streams(w, r);
		ended = !reap(w, r);
		if (!ended && job.daemon_waits && !daemon_killed && !r.records.empty() &&
			w.starter_reaped &&
			run_processes(w) == std::vector<pid_t>{r.records.front().pid}) {
			check_planted_and_kill(job, planted, r);
			daemon_killed = true;
		}
	}
	read_streams(w, r);
	if (!ended) {
		r.broken += "[the run did not end within " + limit_text(run_limit) + "]";
		for (pid_t left : run_processes(w))
			(void)kill(left, SIGKILL);
		while (waitpid(-1, nullptr, WNOHANG) > 0) {
		}
	}
	for (int fd : {w.fds[0], w.fds[1]})
		if (fd >= 0)
			(void)close(fd);
	for (int fd : planted.read_ends)
		(void)close(fd);
}
