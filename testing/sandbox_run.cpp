// SPDX-License-Identifier: MIT
// sandbox_run: a child that makes the namespace, its log socket, terminal and
// service, and under it the watcher of the run.

#include "sandbox_parts.hpp"

#include "proc.hpp"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

// Starts a service and waits until it listens at /dev/log; returns its pid.
pid_t start_service(const std::vector<std::string> &words)
{
	pid_t pid = fork();
	if (pid == 0) {
		int null = open("/dev/null", O_RDWR);
		(void)dup2(null, 0);
		(void)dup2(null, 1);
		(void)dup2(null, 2);
		std::vector<char *> argv = argv_of(words);
		(void)execv(argv[0], argv.data());
		_exit(127);
	}
	struct stat st;
	for (auto end = clock_type::now() + std::chrono::seconds(10);
		stat("/dev/log", &st) != 0 && clock_type::now() < end;)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return pid;
}

void stop_service(pid_t pid)
{
	(void)kill(pid, SIGTERM);
	auto end = clock_type::now() + std::chrono::seconds(5);
	while (waitpid(pid, nullptr, WNOHANG) == 0 && clock_type::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (kill(pid, SIGKILL) == 0)
		(void)waitpid(pid, nullptr, 0);
}

void wait_for_content(const std::string &path)
{
	auto end = clock_type::now() + std::chrono::seconds(10);
	while (slurp(path).empty() && clock_type::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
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

// Runs fn(report) in a child and returns what it wrote to report.
template <typename Fn>
std::string in_child(Fn fn, int *status)
{
	int p[2];
	*status = -1;
	if (pipe2(p, O_CLOEXEC) != 0)
		return "";
	pid_t pid = fork();
	if (pid == 0) {
		(void)close(p[0]);
		fn(p[1]);
		_exit(0);
	}
	(void)close(p[1]);
	std::string wire = receive_all(p[0]);
	(void)waitpid(pid, status, 0);
	return wire;
}

// Makes a session whose terminal is the pty, unless the program is to lead
// a session of its own; the pty is opened while /dev/pts can be seen.
std::string make_session(const sandbox_job &job, sandbox_tty &tty)
{
	(void)setsid();
	std::string why = open_tty(tty);
	if (why.empty() && job.start == sandbox_start::terminal_job &&
		ioctl(tty.slave, TIOCSCTTY, 0) != 0)
		why = errno_text("TIOCSCTTY");
	return why;
}

// The program runs under a watcher that is a child subreaper: it has
// every process of the run to reap and no other, such as a service.
void sandbox_main(const sandbox_job &job, int report)
{
	sandbox_result r;
	sandbox_tty tty;
	std::string no_tty = make_session(job, tty);
	r.skipped = sandbox_enter(job);
	int log = -1;
	if (r.skipped.empty() && job.log_socket && (log = sandbox_log_socket()) < 0)
		r.skipped = errno_text("binding /dev/log");
	if (!r.skipped.empty() || !no_tty.empty()) {
		r.err = no_tty;
		return send(report, encode(r));
	}
	pid_t service = job.service.empty() ? 0 : start_service(job.service);
	int status;
	std::string wire = in_child(
		[&](int fd) {
			(void)prctl(PR_SET_CHILD_SUBREAPER, 1);
			sandbox_result watched;
			run_and_watch(job, log, tty.slave, watched);
			send(fd, encode(watched));
		},
		&status);
	r = decode(wire);
	r.console = slurp("/dev/console");
	if (service > 0) {
		wait_for_content(job.read_back);
		stop_service(service);
	}
	if (!job.read_back.empty())
		r.read_back = slurp(job.read_back);
	send(report, encode(r));
}

} // namespace

sandbox_result sandbox_run(const sandbox_job &job)
{
	int status;
	std::string wire = in_child([&](int fd) { sandbox_main(job, fd); }, &status);
	if (wire.empty())
		return sandbox_result{.err = "the sandbox died: " + status_text(status)};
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
