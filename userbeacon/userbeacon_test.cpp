#include "proc.hpp"
#include "sandbox.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr const char *no_user = "We are a daemon, no logged user";

sandbox_job program(const char *path, std::vector<std::string> words = {})
{
	sandbox_job job{path, {path}};
	job.argv.insert(job.argv.end(), words.begin(), words.end());
	return job;
}

// Runs job; skips the test when no namespace can be made here. var is
// declared, so it cannot stand in parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define RUN_OR_SKIP(var, job)                                                                      \
	sandbox_result var = sandbox_run(job);                                                     \
	if (!var.skipped.empty())                                                                  \
	GTEST_SKIP() << "no private mount namespace: " << var.skipped
// NOLINTEND(bugprone-macro-parentheses)

std::vector<std::string> statuses(const std::vector<int> &raw)
{
	std::vector<std::string> texts;
	texts.reserve(raw.size());
	for (int s : raw)
		texts.push_back(status_text(s));
	std::sort(texts.begin(), texts.end());
	return texts;
}

// The one record a successful run leaves: daemon facility, error priority.
void expect_one_record(const sandbox_result &r, const std::string &body)
{
	ASSERT_EQ(r.records.size(), 1u) << r.err;
	EXPECT_EQ(r.records[0].text.substr(0, 4), "<27>");
	EXPECT_EQ(record_body(r.records[0].text), body);
}

TEST(Userbeacon, DetachesAndLogsThatNoUserIsLoggedIn)
{
	sandbox_job job = program(USERBEACON);
	job.loginuid = "4294967295";
	RUN_OR_SKIP(r, job);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "");
	expect_one_record(r, std::string(USERBEACON) + ": " + no_user);
	EXPECT_EQ(status_text(daemon_status(r)), "exit 0");
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 0"});
}

TEST(Userbeacon, LogsTheLoginNameWhenThereIsOne)
{
	sandbox_job job = program(USERBEACON);
	job.loginuid = "0";
	RUN_OR_SKIP(r, job);
	EXPECT_EQ(status_text(r.status), "exit 0");
	expect_one_record(r, std::string(USERBEACON) + ": User: root");
}

TEST(Daemonize, LeavesADaemonOnTheNullDeviceInTheRoot)
{
	RUN_OR_SKIP(r, program(PROBE));
	expect_one_record(r,
		std::string(PROBE) +
			": leader=0 tty=0 cwd=/ umask=000 hup=ignored null=111 open=0,1,2");
	EXPECT_EQ(status_text(r.status), "exit 0");
}

struct limit_case {
	const char *name;
	const char *probe;
	unsigned long soft, hard;
	bool closed;
};

class DaemonizeLimits : public testing::TestWithParam<limit_case> {};

// A pipe end inherited at 3000: the hard limit, not the soft one, bounds
// what is closed, by close_range or one by one.
TEST_P(DaemonizeLimits, ClosesEveryDescriptorBelowTheHardLimit)
{
	const limit_case &c = GetParam();
	sandbox_job job = program(c.probe, {"wait"});
	job.soft_nofile = c.soft;
	job.hard_nofile = c.hard;
	job.inherit_fd = 3000;
	job.daemon_waits = true;
	RUN_OR_SKIP(r, job);
	ASSERT_EQ(r.records.size(), 1u) << r.err;
	std::string body = record_body(r.records[0].text);
	EXPECT_EQ(body.substr(body.rfind(' ') + 1), c.closed ? "open=0,1,2" : "open=0,1,2,3000");
	EXPECT_EQ(r.inherited_closed, c.closed);
}

INSTANTIATE_TEST_SUITE_P(Limits, DaemonizeLimits,
	testing::Values(limit_case{"hard_4096", PROBE, 1024, 4096, true},
		limit_case{"hard_2048", PROBE, 1024, 2048, false},
		limit_case{"hard_4096_loop", PROBE_CLOSELOOP, 1024, 4096, true},
		limit_case{"hard_2048_loop", PROBE_CLOSELOOP, 1024, 2048, false}),
	[](const testing::TestParamInfo<limit_case> &p) { return p.param.name; });

// No hard limit: the descriptors below 1024 are closed, and one at 1500
// stays open.
TEST(Daemonize, ClosesBelow1024WhenTheHardLimitIsUnlimited)
{
	for (const char *probe : {PROBE, PROBE_CLOSELOOP}) {
		sandbox_job job = program(probe, {"wait"});
		job.soft_nofile = 2048;
		job.hard_nofile = 2048;
		job.inherit_fd = 1500;
		job.daemon_waits = true;
		RUN_OR_SKIP(r, with_preload(job, UNLIMITED_SHIM));
		ASSERT_EQ(r.records.size(), 1u) << r.err;
		std::string body = record_body(r.records[0].text);
		EXPECT_EQ(body.substr(body.rfind(' ') + 1), "open=0,1,2,1500") << probe;
		EXPECT_FALSE(r.inherited_closed) << probe;
	}
}

struct fault_case {
	const char *name;
	const char *syscall;
	const char *needle; ///< picks the call that daemonize makes
	const char *err;
	const char *message;
	const char *starter;
	std::vector<std::string> others;
};

class DaemonizeFaults : public testing::TestWithParam<fault_case> {};

// Each set-up call failed in turn under strace: the message on stderr and
// status 1 from the process where it happened, no record.
TEST_P(DaemonizeFaults, ReportOnStderrAndExitOne)
{
	const fault_case &c = GetParam();
	sandbox_job job = program(USERBEACON);
	int nth = nth_call(job, c.syscall, c.needle);
	if (nth < 0)
		GTEST_SKIP() << "no private mount namespace";
	ASSERT_GT(nth, 0) << "no " << c.syscall << " call with " << c.needle;
	RUN_OR_SKIP(r, inject_fault(job, c.syscall, c.err, nth));
	EXPECT_EQ(r.err, std::string(USERBEACON) + ": " + c.message + "\n");
	EXPECT_EQ(status_text(r.status), c.starter);
	EXPECT_EQ(statuses(non_daemon_statuses(r)), c.others);
	EXPECT_TRUE(r.records.empty());
}

INSTANTIATE_TEST_SUITE_P(Calls, DaemonizeFaults,
	testing::Values(fault_case{"getrlimit", "prlimit64", "RLIMIT_NOFILE", "EPERM",
				"can't get file limit", "exit 1", {}},
		fault_case{"first_fork", "clone", "SIGCHLD", "EAGAIN", "can't fork", "exit 1", {}},
		fault_case{"sigaction", "rt_sigaction", "SIGHUP", "EINVAL", "can't ignore SIGHUP",
			"exit 0", {"exit 1"}},
		fault_case{"chdir", "chdir", "\"/\"", "EACCES", "can't change directory to /",
			"exit 0", {"exit 0", "exit 1"}}),
	[](const testing::TestParamInfo<fault_case> &p) { return p.param.name; });

struct name_case {
	const char *name;
	std::string word;
};

class UserbeaconNames : public testing::TestWithParam<name_case> {};

// The name is only ever an argument: directives in it are text, and a long
// one is cut to the error line's 4094 characters.
TEST_P(UserbeaconNames, AreUsedAsTextInTheLogAndOnStderr)
{
	const std::string &word = GetParam().word;
	sandbox_job job{USERBEACON, {word}};
	job.loginuid = "4294967295";
	RUN_OR_SKIP(r, job);
	expect_one_record(r, word + ": " + no_user);
	RUN_OR_SKIP(failed, with_preload(job, FORK_SHIM));
	EXPECT_EQ(failed.err, (word + ": can't fork").substr(0, 4094) + "\n");
	EXPECT_EQ(statuses(non_daemon_statuses(failed)), std::vector<std::string>{"exit 1"});
}

INSTANTIATE_TEST_SUITE_P(Words, UserbeaconNames,
	testing::Values(name_case{"directives", "%n%s%x"},
		name_case{"long", std::string(5000, 'n')}, name_case{"plain", "userbeacon"}),
	[](const testing::TestParamInfo<name_case> &p) { return p.param.name; });

TEST(Userbeacon, ReportsAFailedSecondForkFromTheFirstChild)
{
	RUN_OR_SKIP(r, with_preload(program(USERBEACON), FORK_SHIM));
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.err, std::string(USERBEACON) + ": can't fork\n");
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 1"});
	EXPECT_TRUE(r.records.empty());
}

TEST(Userbeacon, NamesItselfWhenGivenNoArguments)
{
	sandbox_job job = program(ARGC0);
	job.loginuid = "4294967295";
	RUN_OR_SKIP(r, job);
	expect_one_record(r, std::string("userbeacon: ") + no_user);
}

TEST(Daemonize, LogsUnexpectedDescriptorsWhenTheNullDeviceWillNotOpen)
{
	sandbox_job job = program(USERBEACON);
	job.null_is_directory = true;
	RUN_OR_SKIP(r, job);
	expect_one_record(r, std::string(USERBEACON) + ": unexpected file descriptors -1 -1 -1");
	EXPECT_EQ(status_text(daemon_status(r)), "exit 1");
	EXPECT_EQ(status_text(r.status), "exit 0");
}

TEST(Userbeacon, WritesToTheConsoleWhenTheLogIsUnreachable)
{
	sandbox_job job = program(USERBEACON);
	job.log_socket = false;
	job.loginuid = "4294967295";
	RUN_OR_SKIP(r, job);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_NE(r.console.find(std::string(USERBEACON) + ": " + no_user), std::string::npos)
		<< r.console;
}

// Every process of the run under memcheck: the daemon's included.
TEST(Userbeacon, MemcheckFindsNoErrorAndNoUnfreedByte)
{
	std::vector<std::string> words = valgrind_words({USERBEACON});
	if (words.size() == 1)
		GTEST_SKIP() << "this build checks memory with its sanitizers";
	sandbox_job job{words[0], words};
	job.loginuid = "4294967295";
	RUN_OR_SKIP(r, job);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status_text(r.status), "exit 0");
	expect_one_record(r, std::string(USERBEACON) + ": " + no_user);
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 0"});
	EXPECT_EQ(status_text(daemon_status(r)), "exit 0");
}

// A real syslog daemon in the namespace: rsyslogd on /dev/log, writing
// facility, severity, program name and message to a file.
TEST(Userbeacon, RecordReachesRsyslogAsDaemonErr)
{
	if (std::string(RSYSLOGD).empty() ||
		std::string(RSYSLOGD).find("NOTFOUND") != std::string::npos)
		FAIL() << "rsyslogd is not installed";
	char dir[] = "/tmp/userbeacon-rsyslog.XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	std::string d = dir;
	std::ofstream(d + "/rsyslog.conf")
		<< "global(workDirectory=\"" << d << "\")\n"
		<< "module(load=\"imuxsock\" SysSock.Name=\"/dev/log\")\n"
		<< "template(name=\"line\" type=\"string\" string=\""
		   "%syslogfacility-text%.%syslogseverity-text% %programname%:%msg%\\n\")\n"
		<< "if $programname != \"rsyslogd\" then action(type=\"omfile\" file=\"" << d
		<< "/out.log\" template=\"line\")\n";
	sandbox_job job{USERBEACON, {"userbeacon"}};
	job.loginuid = "4294967295";
	job.log_socket = false;
	job.service = {RSYSLOGD, "-n", "-f", d + "/rsyslog.conf", "-i", d + "/rsyslogd.pid"};
	job.read_back = d + "/out.log";
	sandbox_result r = sandbox_run(job);
	std::filesystem::remove_all(d);
	if (!r.skipped.empty())
		GTEST_SKIP() << "no private mount namespace: " << r.skipped;
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.read_back, std::string("daemon.err userbeacon: ") + no_user + "\n");
}

} // namespace
