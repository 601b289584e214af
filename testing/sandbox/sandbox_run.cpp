// SPDX-License-Identifier: MIT
// sandbox_run: the test forks a child that enters the namespaces and forks
// the runner, the first process of a new pid namespace. The runner leads
// the terminal's session, binds the log socket, starts the service, forks
// the program and watches it. It sends the result up a pipe once, and the
// test decodes it once.

#include "sandbox_parts.hpp"

#include "proc.hpp"
#include "time_factor.hpp"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Starts a service and waits until it listens at /dev/log; returns its pid.
// One that does not listen in time breaks the run.
pid_t start_service(const std::vector<std::string> &words, sandbox_result &r)
{
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		(void)dup2(null, 0);
		(void)dup2(null, 1);
		(void)dup2(null, 2);
		// Nothing the runner holds, nor what the test was started with.
		(void)close_range(3, UINT_MAX, 0);
		std::vector<char *> argv = argv_of(words);
		(void)execv(argv[0], argv.data());
		_exit(127);
	}
	struct stat st;
	const std::chrono::seconds limit(10);
	for (auto end = clock_type::now() + time_limit(limit); stat("/dev/log", &st) != 0;) {
		if (clock_type::now() >= end) {
			r.broken += "[the service did not listen at /dev/log within " +
				limit_text(limit) + "]";
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return pid;
}

void stop_service(pid_t pid)
{
	(void)kill(pid, SIGTERM);
	auto end = clock_type::now() + time_limit(std::chrono::seconds(5));
	while (waitpid(pid, nullptr, WNOHANG) == 0 && clock_type::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (kill(pid, SIGKILL) == 0)
		(void)waitpid(pid, nullptr, 0);
}

// Waits until the file at path has something in it; one still empty after
// 10 s (times the factor) breaks the run.
void wait_for_content(const std::string &path, sandbox_result &r)
{
	const std::chrono::seconds limit(10);
	for (auto end = clock_type::now() + time_limit(limit); slurp(path).empty();) {
		if (clock_type::now() >= end) {
			r.broken +=
				"[" + path + " was still empty after " + limit_text(limit) + "]";
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
}

// Runs words until they print something that holds until, for at most
// 10 s (times the factor), and returns what they printed; after that the
// run is broken.
std::string read_back_output(
	const std::vector<std::string> &words, const std::string &until, sandbox_result &r)
{
	const std::chrono::seconds limit(10);
	std::string out;
	for (auto end = clock_type::now() + time_limit(limit);
		(out = proc_run({words}).out).empty() || out.find(until) == std::string::npos;) {
		if (clock_type::now() >= end) {
			r.broken += "[" + words[0] + " did not print " +
				(until.empty() ? "anything" : "what the run waits for") +
				" within " + limit_text(limit) + "]";
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	return out;
}

void send(int fd, const std::string &wire)
{
	for (std::size_t done = 0; done < wire.size();) {
		ssize_t n = write(fd, wire.data() + done, wire.size() - done);
		if (n <= 0)
			break;
		done += static_cast<std::size_t>(n);
	}
	(void)close(fd);
}

std::string receive_all(int fd)
{
	std::string wire;
	char buf[65536];
	ssize_t n;
	while ((n = read(fd, buf, sizeof buf)) > 0)
		wire.append(buf, static_cast<std::size_t>(n));
	(void)close(fd);
	return wire;
}

// The runner, the first process of the run's pid namespace: as its init it
// reaps every process the program leaves, even where the runner could not
// be made a child subreaper (qemu-user does not pass that prctl on). What
// it finds, it sends up report once, at its end.
void runner(const sandbox_job &job, int report)
{
	sandbox_result r;
	sandbox_tty tty;
	if (mount("proc", "/proc", "proc", 0, nullptr) != 0)
		(void)sandbox_broke(r, "mounting a /proc of the pid namespace");
	r.loginuid = slurp("/proc/self/loginuid");
	if (r.broken.empty())
		r.broken = open_terminal(job, tty);
	int log = -1;
	if (r.broken.empty() && job.log_socket) {
		log = sandbox_log_socket();
		if (log < 0)
			r.broken = errno_text("binding /dev/log");
	}
	if (!r.skipped.empty() || !r.broken.empty())
		return send(report, encode(r));
	pid_t service = job.service.empty() ? 0 : start_service(job.service, r);
	run_and_watch(job, log, tty.slave, service, r);
	r.console = slurp("/dev/console");
	if (!job.last_record.empty() && !sandbox_log_send(job.last_record))
		r.broken += "[" + errno_text("sending the last record to /dev/log") + "]";
	if (!job.read_back_command.empty())
		r.read_back = read_back_output(job.read_back_command, job.read_back_until, r);
	else if (service > 0 && !job.read_back.empty())
		wait_for_content(job.read_back, r);
	if (service > 0)
		stop_service(service);
	if (!job.read_back.empty())
		r.read_back = slurp(job.read_back);
	send(report, encode(r));
}

// Waits for the runner and returns its wait status. What a killed test
// leaves in TMPDIR goes with CTest's emptying of the tests' TMPDIR.
int wait_runner(pid_t runner)
{
	int status = 0;
	while (waitpid(runner, &status, 0) < 0 && errno == EINTR) {
	}
	return status;
}

// Ends this process as the runner ended, so that the test can say how.
[[noreturn]] void end_like(int status)
{
	if (WIFSIGNALED(status)) {
		(void)signal(WTERMSIG(status), SIG_DFL);
		(void)kill(getpid(), WTERMSIG(status));
	}
	_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

// The run's namespaces, then the runner as the first process of the pid
// namespace; every process left in it ends with the runner.
[[noreturn]] void enter_and_run(const sandbox_job &job, const std::string &dir, int report)
{
	sandbox_result r;
	sandbox_enter(job, dir, r);
	if (r.skipped.empty() && r.broken.empty() && unshare(CLONE_NEWPID) != 0)
		(void)sandbox_broke(r, "unshare(CLONE_NEWPID)");
	if (!r.skipped.empty() || !r.broken.empty()) {
		send(report, encode(r));
		_exit(0);
	}
	pid_t pid = fork();
	if (pid == 0) {
		runner(job, report);
		_exit(0);
	}
	if (pid < 0) {
		send(report, encode({.broken = errno_text("forking the runner")}));
		_exit(0);
	}
	(void)close(report);
	end_like(wait_runner(pid));
}

} // namespace

std::string absolute_path(const std::string &path)
{
	if (path.empty() || path[0] == '/')
		return path;
	char cwd[4096];
	return getcwd(cwd, sizeof cwd) == nullptr ? path : std::string(cwd) + "/" + path;
}

sandbox_result sandbox_run(const sandbox_job &job)
{
	std::string refused = sandbox_refused();
	if (!refused.empty()) {
		if (!job.scratch.empty())
			sandbox_dir_remove(job.scratch);
		return sandbox_result{.skipped = refused};
	}
	sandbox_job run = job;
	run.path = absolute_path(job.path);
	if (!run.service.empty())
		run.service[0] = absolute_path(run.service[0]);
	std::string dir = sandbox_dir();
	if (dir.empty())
		return sandbox_result{.broken = errno_text("a folder for the run's /dev")};
	int p[2];
	if (pipe2(p, O_CLOEXEC) != 0) {
		sandbox_dir_remove(dir);
		return sandbox_result{.broken = errno_text("a pipe for the run's result")};
	}
	pid_t pid = fork();
	if (pid == 0) {
		(void)close(p[0]);
		enter_and_run(run, dir, p[1]);
	}
	(void)close(p[1]);
	std::string wire = receive_all(p[0]);
	int status = -1;
	(void)waitpid(pid, &status, 0);
	sandbox_dir_remove(dir);
	if (!job.scratch.empty())
		sandbox_dir_remove(job.scratch);
	if (wire.empty())
		return sandbox_result{.broken = "the runner died: " + status_text(status)};
	return decode(wire);
}

int daemon_status(const sandbox_result &r)
{
	for (const sandbox_exit &e : r.others)
		if (!r.records.empty() && e.pid == r.records.front().pid)
			return e.status;
	return -1;
}

std::vector<int> non_daemon_statuses(const sandbox_result &r)
{
	std::vector<int> statuses;
	for (const sandbox_exit &e : r.others)
		if (r.records.empty() || e.pid != r.records.front().pid)
			statuses.push_back(e.status);
	return statuses;
}
