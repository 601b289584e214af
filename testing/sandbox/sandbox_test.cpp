// SPDX-License-Identifier: MIT

// The world the sandbox starts a program in, seen by a shell started in it:
// what a test then shows of a program is the program's own doing.

#include "proc.hpp"
#include "raw_signal.hpp"
#include "sandbox_gtest.hpp"
#include "temp_folder.hpp"
#include "time_factor.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Prints the shell's umask, working directory, open descriptors, what its
// stdin is, and where it stands in its session. The descriptors are listed
// by a plain command: a pipe of the shell's would show in the list. The signal masks are read
// by grep started in the shell's place: the shell empties its mask.
constexpr const char *report = R"sh(umask; pwd; ls /proc/$$/fd
readlink /proc/$$/fd/0 | sed 's/[0-9]*$//'
set -- $(cut -d' ' -f5-8 /proc/$$/stat)
is() { [ "$1" = "$2" ] && echo 1 || echo 0; }
echo "own_group=$(is $1 $$) leader=$(is $2 $$) tty=$(is $3 0 | tr 01 10) foreground=$(is $1 $4)")sh";

struct start_case {
	const char *name;
	void (*set)(sandbox_job &job);
	const char *stdin_is;
	const char *blocked, *ignored;
	const char *place;
};

class SandboxStart : public testing::TestWithParam<start_case> {};

TEST_P(SandboxStart, GivesTheProgramTheWorldItAskedFor)
{
	const start_case &c = GetParam();
	sandbox_job job{"/bin/sh", {"sh", "-c", report}};
	c.set(job);
	SANDBOX_RUN(r, job);
	EXPECT_EQ(r.out, std::string("0077\n/tmp\n0\n1\n2\n") + c.stdin_is + "\n" + c.place + "\n");
	EXPECT_EQ(r.err, "");
	job.path = "/usr/bin/grep";
	job.argv = {"grep", "-E", "^Sig(Blk|Ign)", "/proc/self/status"};
	SANDBOX_RUN(signals, job);
	EXPECT_EQ(signals.out,
		std::string("SigBlk:\t") + c.blocked + "\nSigIgn:\t" + c.ignored + "\n");
}

constexpr const char *none = "0000000000000000", *hup = "0000000000000001";

INSTANTIATE_TEST_SUITE_P(Starts, SandboxStart,
	testing::Values(start_case{"terminal_job", [](sandbox_job &) {}, "/dev/pts/", none, none,
				"own_group=1 leader=0 tty=1 foreground=1"},
		start_case{"terminal_leader",
			[](sandbox_job &j) { j.start = sandbox_start::terminal_leader; },
			"/dev/pts/", none, none, "own_group=1 leader=1 tty=1 foreground=1"},
		start_case{"own_session",
			[](sandbox_job &j) { j.start = sandbox_start::own_session; }, "/dev/null",
			none, none, "own_group=1 leader=1 tty=0 foreground=0"},
		start_case{"nohup", [](sandbox_job &j) { j.hup_ignored = true; }, "/dev/pts/", none,
			hup, "own_group=1 leader=0 tty=1 foreground=1"},
		start_case{"hup_blocked", [](sandbox_job &j) { j.hup_blocked = true; }, "/dev/pts/",
			hup, none, "own_group=1 leader=0 tty=1 foreground=1"}),
	[](const testing::TestParamInfo<start_case> &p) { return p.param.name; });

// The processes whose parent is pid.
std::vector<pid_t> children(pid_t parent)
{
	std::vector<pid_t> pids;
	for (const auto &entry : std::filesystem::directory_iterator("/proc")) {
		// Processes only: /proc/self is one of them again.
		std::string name = entry.path().filename().string();
		if (name.find_first_not_of("0123456789") != std::string::npos)
			continue;
		std::ifstream in(entry.path() / "stat");
		std::string stat;
		if (!std::getline(in, stat) || stat.rfind(')') == std::string::npos)
			continue;
		// After the name: the state, then the parent's pid.
		std::istringstream rest(stat.substr(stat.rfind(')') + 2));
		std::string state;
		pid_t ppid = 0;
		if (rest >> state >> ppid && ppid == parent)
			pids.push_back(static_cast<pid_t>(std::stol(name)));
	}
	return pids;
}

// The runner of a run that test started: the child of its child that has
// started the program (the probe before the run has one of no child); 0
// when none came in 10 s (times the factor).
pid_t wait_for_runner(pid_t test)
{
	for (auto end = std::chrono::steady_clock::now() + time_limit(std::chrono::seconds(10));
		std::chrono::steady_clock::now() < end;) {
		for (pid_t between : children(test))
			for (pid_t runner : children(between))
				if (!children(runner).empty())
					return runner;
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	}
	return 0;
}

// A process that kills the runner of the run this one starts next, and
// exits 0 when it did. The run is made from this process of one thread:
// under qemu-user, a fork from a second thread can hang the child.
pid_t runner_killer()
{
	pid_t test = getpid();
	pid_t pid = fork();
	if (pid == 0) {
		pid_t runner = wait_for_runner(test);
		_exit(runner > 0 && kill(runner, SIGKILL) == 0 ? 0 : 1);
	}
	return pid;
}

// A run as long as the wait for its runner.
sandbox_job sleeper()
{
	return {"/bin/sleep", {"sleep", std::to_string(10 * time_factor())}};
}

// Not root, the run is root of a user namespace that maps our user and our
// group to root's; as root, it is root.
TEST(SandboxRun, RunsAsRootAndRootsGroup)
{
	SANDBOX_RUN(r, (sandbox_job{"/bin/sh", {"sh", "-c", "id -u; id -g"}}));
	EXPECT_EQ(r.out, "0\n0\n");
}

TEST(SandboxRun, SaysHowAKilledRunnerEnded)
{
	SANDBOX_RUN(plain, (sandbox_job{"/bin/true", {"true"}}));
	pid_t killer = runner_killer();
	ASSERT_GT(killer, 0) << "fork failed";
	sandbox_result r = sandbox_run(sleeper());
	int status = -1;
	ASSERT_EQ(waitpid(killer, &status, 0), killer);
	ASSERT_EQ(status_text(status), "exit 0")
		<< "no runner was seen within " << limit_text(std::chrono::seconds(10));
	EXPECT_EQ(r.broken, "the runner died: signal 9");
}

// The service, a log daemon in the real runs, gets its standard streams
// and nothing else: not what the runner holds, nor what the test was left.
TEST(SandboxRun, GivesTheServiceNothingButItsStandardStreams)
{
	std::string d = temp_folder("sandbox-service");
	ASSERT_NE(d, "");
	int left = open("/dev/null", O_RDONLY); // not closed on exec, as a caller may leave one
	sandbox_job job{"/bin/true", {"true"}};
	job.log_socket = false;
	// The folder goes in as a word of its own: its path may hold a space.
	job.service = {"/bin/sh", "-c",
		"ls /proc/self/fd >\"$1/fds\"; : >/dev/log; exec sleep \"$2\"", "sh", d,
		std::to_string(10 * time_factor())};
	job.read_back = d + "/fds";
	job.scratch = d;
	sandbox_result r = sandbox_run(job);
	(void)close(left);
	SANDBOX_CHECK(r);
	EXPECT_EQ(r.read_back, "0\n1\n2\n3\n"); // 3: the folder ls reads
}

// A wait of the sandbox's that ends at its limit breaks the run, saying
// how long it waited and what makes that longer.
struct limit_case {
	const char *name;
	void (*set)(sandbox_job &job, const std::string &dir);
	const char *says; ///< before the limit; DIR stands for the test's folder
	long seconds;     ///< the limit on a fast machine
};

class SandboxLimit : public testing::TestWithParam<limit_case> {};

TEST_P(SandboxLimit, BreaksTheRunNamingTheLimitAndItsSetting)
{
	const limit_case &c = GetParam();
	std::string d = temp_folder("sandbox-limit");
	ASSERT_NE(d, "");
	sandbox_job job{"/bin/true", {"true"}};
	job.scratch = d;
	c.set(job, d);
	sandbox_result r = sandbox_run(job);
	if (!r.skipped.empty())
		GTEST_SKIP() << r.skipped;
	std::string says = c.says;
	if (std::size_t at = says.find("DIR"); at != std::string::npos)
		says.replace(at, 3, d);
	EXPECT_EQ(r.broken, "[" + says + limit_text(std::chrono::seconds(c.seconds)) + "]");
}

// A service that makes /dev/log and then waits to be stopped.
void listening(sandbox_job &job)
{
	job.log_socket = false;
	job.service = {"/bin/sh", "-c", ": >/dev/log; exec sleep \"$1\"", "sh",
		std::to_string(60 * time_factor())};
}

INSTANTIATE_TEST_SUITE_P(Waits, SandboxLimit,
	testing::Values(limit_case{"run",
				[](sandbox_job &j, const std::string &) {
					j.path = "/bin/sleep";
					j.argv = {"sleep", std::to_string(60 * time_factor())};
					j.run_seconds = 1;
				},
				"the run did not end within ", 1},
		limit_case{"service",
			[](sandbox_job &j, const std::string &) {
				j.log_socket = false;
				j.service = {"/bin/sleep", std::to_string(60 * time_factor())};
			},
			"the service did not listen at /dev/log within ", 10},
		limit_case{"read_back_file",
			[](sandbox_job &j, const std::string &d) {
				listening(j);
				j.read_back = d + "/never";
			},
			"DIR/never was still empty after ", 10},
		limit_case{"read_back_command",
			[](sandbox_job &j, const std::string &) {
				listening(j);
				j.read_back_command = {"/bin/echo", "the wrong words"};
				j.read_back_until = "the words waited for";
			},
			"/bin/echo did not print what the run waits for within ", 10}),
	[](const testing::TestParamInfo<limit_case> &p) { return p.param.name; });

TEST(SandboxLog, ReceivesEachRecordWholePastAnyFixedBuffer)
{
	for (std::size_t size : {70000u, 131071u}) {
		std::string text(size, 'x');
		SANDBOX_RUN(r,
			(sandbox_job{"/usr/bin/logger",
				{"logger", "-d", "-u", "/dev/log", "-S", "200000", text}}));
		ASSERT_EQ(r.records.size(), 1u) << size;
		EXPECT_TRUE(r.records[0].text.ends_with(" " + text)) << r.records[0].text.size();
	}
}

// A limit the machine cannot give is its refusal, said as such.
TEST(SandboxStart, RefusesALimitPastTheMachines)
{
	SANDBOX_RUN(plain, (sandbox_job{"/bin/true", {"true"}}));
	unsigned long most = 0;
	std::ifstream("/proc/sys/fs/nr_open") >> most;
	sandbox_job job{"/bin/true", {"true"}};
	job.soft_nofile = job.hard_nofile = most + 1;
	sandbox_result r = sandbox_run(job);
	EXPECT_EQ(r.broken, "");
	EXPECT_NE(r.skipped.find("beside this machine's hard limit"), std::string::npos)
		<< r.skipped;
}

// In a child that, as GNU make starts its commands, has the C library's
// two reserved signals ignored: prints the program's ignored set, or why
// the run was refused (exit 77).
int run_with_reserved_signals_ignored(void *)
{
	for (int sig : {SIGRTMIN - 2, SIGRTMIN - 1})
		if (!raw_signal_action(sig, true))
			return 1;
	sandbox_result r = sandbox_run({"/usr/bin/grep", {"grep", "^SigIgn", "/proc/self/status"}});
	(void)std::fputs((r.skipped + r.broken + r.out).c_str(), stdout);
	return r.skipped.empty() ? 0 : 77;
}

TEST(SandboxStart, SetsEvenTheCLibrarysReservedSignalsToTheirDefaults)
{
	proc_result r = proc_call(run_with_reserved_signals_ignored, nullptr);
	if (status_text(r.status) == "exit 77")
		GTEST_SKIP() << r.out;
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, "SigIgn:\t0000000000000000\n");
}

} // namespace
