// SPDX-License-Identifier: MIT

#include "journal_export.hpp"
#include "proc.hpp"
#include "sandbox_gtest.hpp"
#include "temp_folder.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr const char *no_user = "We are a daemon, no logged user";
constexpr const char *unset = "4294967295";

// What the daemon logs for the login uid the run had: the name it maps to,
// or no user where it is unset or maps to none. A session's login uid,
// once set, stays for the run when it cannot be changed here.
std::string user_line(const sandbox_result &r)
{
	char *end = nullptr;
	unsigned long uid = std::strtoul(r.loginuid.c_str(), &end, 10);
	const passwd *pw = end == r.loginuid.c_str() || r.loginuid == unset
		? nullptr
		: getpwuid(static_cast<uid_t>(uid));
	return pw == nullptr ? no_user : std::string("User: ") + pw->pw_name;
}

// Why the run could not have the login uid that its row is about, or
// empty: a row about no login uid follows the one the run had instead.
std::string login_uid_missing(const sandbox_job &job, const sandbox_result &r)
{
	if (job.loginuid == unset || job.loginuid == r.loginuid)
		return "";
	std::string now = r.loginuid == unset ? "set to a uid that the run's user namespace does "
						"not map (it reads as unset there)"
					      : r.loginuid;
	return "this session's login uid is " + now +
		", and only CAP_AUDIT_CONTROL in the first user namespace could make it " +
		job.loginuid;
}

// The name a program logs by: its path's last part.
std::string tag(const char *path)
{
	return std::filesystem::path(path).filename().string() + ": ";
}

sandbox_job program(const char *path, std::vector<std::string> words = {})
{
	sandbox_job job{path, {path}};
	job.argv.insert(job.argv.end(), words.begin(), words.end());
	job.loginuid = unset;
	return job;
}

std::vector<std::string> statuses(const std::vector<int> &raw)
{
	std::vector<std::string> texts;
	texts.reserve(raw.size());
	for (int s : raw)
		texts.push_back(status_text(s));
	std::sort(texts.begin(), texts.end());
	return texts;
}

// The one record of a run: daemon facility, error priority, sent by a
// process other than the starting one (one of those the run left, which
// the starting process is not among).
void expect_one_record(const sandbox_result &r, const std::string &body)
{
	ASSERT_EQ(r.records.size(), 1u) << r.err;
	EXPECT_EQ(r.records[0].text.substr(0, 4), "<27>");
	EXPECT_EQ(record_body(r.records[0].text), body);
	EXPECT_TRUE(std::any_of(r.others.begin(), r.others.end(),
		[&r](const sandbox_exit &e) { return e.pid == r.records[0].pid; }))
		<< "sent by process " << r.records[0].pid << ", not one the starting process left";
}

// The daemon's state as the probe logs it, for a start with an empty mask.
std::string daemon_state(const char *mask = "none")
{
	return tag(PROBE) + "leader=0 tty=0 cwd=/ umask=000 hup=ignored mask=" + mask +
		" null=111 open=0,1,2";
}

// Where and how the program is started; each start must give one record.
struct start_case {
	const char *name;
	void (*set)(sandbox_job &job);
	const char *mask; ///< the daemon's signal mask: the one it started with
};

class Starts : public testing::TestWithParam<start_case> {};

TEST_P(Starts, UserbeaconLogsOnceAndEveryProcessExitsZero)
{
	sandbox_job job = program(USERBEACON);
	GetParam().set(job);
	SANDBOX_RUN(r, job);
	expect_one_record(r, tag(USERBEACON) + user_line(r));
	EXPECT_EQ(r.out, "");
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(status_text(daemon_status(r)), "exit 0");
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 0"});
}

// Each step of daemonize shows in the daemon's state: without setsid it
// keeps the terminal, without the second fork it leads its session.
TEST_P(Starts, DaemonizeLeavesTheDaemonDetached)
{
	sandbox_job job = program(PROBE);
	GetParam().set(job);
	SANDBOX_RUN(r, job);
	expect_one_record(r, daemon_state(GetParam().mask));
	EXPECT_EQ(status_text(r.status), "exit 0");
}

INSTANTIATE_TEST_SUITE_P(Contexts, Starts,
	testing::Values(start_case{"terminal_job", [](sandbox_job &) {}, "none"},
		// The starter's exit hangs up the terminal it leads.
		start_case{"terminal_leader",
			[](sandbox_job &j) { j.start = sandbox_start::terminal_leader; }, "none"},
		// The terminal hangs up while the first child is still in its
		// foreground group.
		start_case{"hangup_before_setsid",
			[](sandbox_job &j) { j = with_preload(j, HANGUP_SHIM); }, "none"},
		start_case{"own_session",
			[](sandbox_job &j) { j.start = sandbox_start::own_session; }, "none"},
		start_case{"nohup", [](sandbox_job &j) { j.hup_ignored = true; }, "none"},
		start_case{"hup_blocked", [](sandbox_job &j) { j.hup_blocked = true; }, "1"},
		start_case{"std_closed", [](sandbox_job &j) { j.std_closed = true; }, "none"}),
	[](const testing::TestParamInfo<start_case> &p) { return p.param.name; });

struct record_case {
	const char *name;
	void (*set)(sandbox_job &job);
	std::string body;   ///< after the program's name and ": "; empty: the user line
	const char *daemon; ///< how the daemon ends
};

class UserbeaconRecords : public testing::TestWithParam<record_case> {};

TEST_P(UserbeaconRecords, SayWhatTheDaemonFound)
{
	sandbox_job job = program(USERBEACON);
	GetParam().set(job);
	SANDBOX_RUN(r, job);
	if (std::string why = login_uid_missing(job, r); !why.empty())
		GTEST_SKIP() << why;
	const std::string &body = GetParam().body;
	expect_one_record(r, tag(USERBEACON) + (body.empty() ? user_line(r) : body));
	EXPECT_EQ(status_text(daemon_status(r)), GetParam().daemon);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 0"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UserbeaconRecords,
	testing::Values(record_case{"no_user", [](sandbox_job &) {}, "", "exit 0"},
		record_case{"login_name", [](sandbox_job &j) { j.loginuid = "0"; }, "User: root",
			"exit 0"},
		record_case{"null_is_directory", [](sandbox_job &j) { j.null_is_directory = true; },
			"unexpected file descriptors -1 -1 -1", "exit 1"}),
	[](const testing::TestParamInfo<record_case> &p) { return p.param.name; });

struct limit_case {
	const char *name;
	const char *probe;
	const char *preload; ///< or null
	unsigned long soft, hard;
	std::vector<int> planted;
	std::vector<int> closed; ///< of the planted ones
	bool odd_path = false;   ///< preloaded from a copy whose path holds a space and a colon
};

class DaemonizeLimits : public testing::TestWithParam<limit_case> {};

// Pipe ends planted on each side of the bound: the hard limit, not the soft
// one, or 1024 when the hard limit is unlimited.
TEST_P(DaemonizeLimits, CloseEveryDescriptorBelowTheBoundAndNoOther)
{
	const limit_case &c = GetParam();
	sandbox_job job = program(c.probe, {"wait"});
	std::string lib = c.preload != nullptr ? c.preload : "";
	// The loader splits LD_PRELOAD at spaces and colons, which a build
	// folder's path may hold. The run removes the copy's folder.
	if (c.odd_path) {
		job.scratch = temp_folder("preload");
		ASSERT_NE(job.scratch, "");
		lib = job.scratch + "/a b:c.so";
		std::error_code err;
		ASSERT_TRUE(std::filesystem::copy_file(c.preload, lib, err)) << err.message();
	}
	if (!lib.empty())
		job = with_preload(job, lib);
	job.soft_nofile = c.soft;
	job.hard_nofile = c.hard;
	job.plant_fds = c.planted;
	job.daemon_waits = true;
	SANDBOX_RUN(r, job);
	ASSERT_EQ(r.records.size(), 1u) << r.err;
	std::string open = "open=0,1,2";
	for (int fd : c.planted)
		if (std::find(c.closed.begin(), c.closed.end(), fd) == c.closed.end())
			open += "," + std::to_string(fd);
	std::string body = record_body(r.records[0].text);
	EXPECT_EQ(body.substr(body.rfind(' ') + 1), open);
	EXPECT_EQ(r.closed_fds, c.closed);
}

INSTANTIATE_TEST_SUITE_P(Limits, DaemonizeLimits,
	testing::Values(limit_case{"hard_2048", PROBE, nullptr, 1024, 2048, {2047, 2048}, {2047}},
		limit_case{"hard_2048_loop", PROBE_CLOSELOOP, nullptr, 1024, 2048, {2047, 2048},
			{2047}},
		limit_case{"unlimited", PROBE, UNLIMITED_SHIM, 2048, 2048, {1023, 1024}, {1023}},
		limit_case{"unlimited_loop", PROBE_CLOSELOOP, UNLIMITED_SHIM, 2048, 2048,
			{1023, 1024}, {1023}},
		limit_case{"unlimited_odd_path", PROBE, UNLIMITED_SHIM, 2048, 2048, {1023, 1024},
			{1023}, true}),
	[](const testing::TestParamInfo<limit_case> &p) { return p.param.name; });

struct fault_case {
	const char *name;
	const char *preload;           ///< a library that makes the fault, or null for:
	const char *call;              ///< the C library function to fail,
	int nth;                       ///< its nth call in a process,
	const char *err;               ///< and the errno it fails with
	const char *message;           ///< on stderr after the name, or empty
	const char *record;            ///< the daemon's record, or empty
	const char *starter;           ///< how the starting process ends
	std::vector<std::string> rest; ///< how the processes that log nothing end
};

class DaemonizeFaults : public testing::TestWithParam<fault_case> {};

// Each set-up call failed in turn: the message from the process where it
// happened and status 1 from that process, or the descriptor record.
TEST_P(DaemonizeFaults, EndTheProcessWhereTheyHappenWithStatusOne)
{
	const fault_case &c = GetParam();
	sandbox_job job = program(USERBEACON);
	if (c.preload != nullptr) {
		job = with_preload(job, c.preload);
	} else {
		job = with_preload(job, FAIL_SHIM);
		job.env.push_back(std::string("FAIL_CALL=") + c.call);
		job.env.push_back("FAIL_NTH=" + std::to_string(c.nth));
		job.env.push_back(std::string("FAIL_ERRNO=") + c.err);
	}
	SANDBOX_RUN(r, job);
	std::string message = *c.message ? std::string(USERBEACON) + ": " + c.message + "\n" : "";
	EXPECT_EQ(r.err, message);
	EXPECT_EQ(status_text(r.status), c.starter);
	EXPECT_EQ(statuses(non_daemon_statuses(r)), c.rest);
	if (*c.record == '\0') {
		EXPECT_TRUE(r.records.empty());
		return;
	}
	expect_one_record(r, tag(USERBEACON) + c.record);
	EXPECT_EQ(status_text(daemon_status(r)), "exit 1");
}

INSTANTIATE_TEST_SUITE_P(Calls, DaemonizeFaults,
	testing::Values(fault_case{"getrlimit", nullptr, "getrlimit", 1, "EPERM",
				"can't get file limit", "", "exit 1", {}},
		fault_case{
			"first_fork", nullptr, "fork", 1, "EAGAIN", "can't fork", "", "exit 1", {}},
		fault_case{"sigaction", nullptr, "sigaction", 1, "EINVAL", "can't ignore SIGHUP",
			"", "exit 0", {"exit 1"}},
		fault_case{"second_fork", FORK_SHIM, nullptr, 0, nullptr, "can't fork", "",
			"exit 0", {"exit 1"}},
		fault_case{"chdir", nullptr, "chdir", 1, "EACCES", "can't change directory to /",
			"", "exit 0", {"exit 0", "exit 1"}},
		fault_case{"first_dup", nullptr, "dup", 1, "EMFILE", "",
			"unexpected file descriptors 0 -1 1", "exit 0", {"exit 0"}},
		fault_case{"second_dup", nullptr, "dup", 2, "EMFILE", "",
			"unexpected file descriptors 0 1 -1", "exit 0", {"exit 0"}}),
	[](const testing::TestParamInfo<fault_case> &p) { return p.param.name; });

struct name_case {
	const char *name;
	const char *path;
	std::string word;     ///< the first word it is started with
	std::string logged;   ///< the name its records carry
	std::string reported; ///< the name its messages on stderr carry
};

class UserbeaconNames : public testing::TestWithParam<name_case> {};

// The name is only ever an argument: directives in it are text, and a long
// one is cut to the error line's 4094 characters. The log carries the part
// after the last '/', as log tools take it; stderr carries the whole word.
// With no name, or no part to log by, the program names itself.
TEST_P(UserbeaconNames, AreUsedAsTextInTheLogAndOnStderr)
{
	const name_case &c = GetParam();
	if (c.word.size() > 1024 && runs_on_cross_libc(c.path) && *SHORT_SYSLOG_LIBC != '\0')
		GTEST_SKIP() << "under qemu-user the C library is the cross toolchain's (Debian "
			     << SHORT_SYSLOG_LIBC
			     << "), whose syslog sends nothing for an identity this long; "
				"2.36-9+deb12u4 mended its buffer sizes (CVE-2023-6246)";
	sandbox_job job = program(c.path);
	job.argv = {c.word};
	SANDBOX_RUN(r, job);
	expect_one_record(r, c.logged + ": " + user_line(r));
	SANDBOX_RUN(failed, with_preload(job, FORK_SHIM));
	EXPECT_EQ(failed.err, (c.reported + ": can't fork").substr(0, 4094) + "\n");
	EXPECT_EQ(statuses(non_daemon_statuses(failed)), std::vector<std::string>{"exit 1"});
}

INSTANTIATE_TEST_SUITE_P(Words, UserbeaconNames,
	testing::Values(name_case{"directives", USERBEACON, "%n%s%x", "%n%s%x", "%n%s%x"},
		name_case{"long", USERBEACON, std::string(5000, 'n'), std::string(5000, 'n'),
			std::string(5000, 'n')},
		name_case{"plain", USERBEACON, "userbeacon", "userbeacon", "userbeacon"},
		name_case{
			"path", USERBEACON, "/opt/x/userbeacon", "userbeacon", "/opt/x/userbeacon"},
		name_case{"dot_slash", USERBEACON, "./beacon", "beacon", "./beacon"},
		name_case{"trailing_slash", USERBEACON, "/opt/x/", "userbeacon", "/opt/x/"},
		name_case{"empty", USERBEACON, "", "userbeacon", "userbeacon"},
		name_case{"no_arguments", ARGC0, "ignored", "userbeacon", "userbeacon"}),
	[](const testing::TestParamInfo<name_case> &p) { return p.param.name; });

// The starter exits only once the first child has ended, so that a service
// manager that takes the one process left then for the daemon finds it.
TEST(Userbeacon, StarterExitsOnlyAfterTheFirstChild)
{
	SANDBOX_RUN(r, with_preload(program(USERBEACON), WATCH_SHIM));
	expect_one_record(r, tag(USERBEACON) + user_line(r));
	EXPECT_EQ(r.err, "the starter was still its parent\n");
	EXPECT_EQ(status_text(r.status), "exit 0");
}

TEST(Userbeacon, WritesToTheConsoleWhenTheLogIsUnreachable)
{
	sandbox_job job = program(USERBEACON);
	job.log_socket = false;
	SANDBOX_RUN(r, job);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_NE(r.console.find(tag(USERBEACON) + user_line(r)), std::string::npos) << r.console;
}

// Every process of the run under memcheck: the daemon's included.
TEST(Userbeacon, MemcheckFindsNoErrorAndNoUnfreedByte)
{
	if (no_memcheck() != nullptr)
		GTEST_SKIP() << no_memcheck();
	std::vector<std::string> words = valgrind_words({USERBEACON});
	sandbox_job job = program(USERBEACON);
	job.path = words[0];
	job.argv = words;
	SANDBOX_RUN(r, job);
	EXPECT_EQ(r.err, "");
	EXPECT_EQ(status_text(r.status), "exit 0");
	expect_one_record(r, tag(USERBEACON) + user_line(r));
	EXPECT_EQ(statuses(non_daemon_statuses(r)), std::vector<std::string>{"exit 0"});
	EXPECT_EQ(status_text(daemon_status(r)), "exit 0");
}

// A real syslog daemon in the namespace: rsyslogd on /dev/log, writing
// facility, severity, program name and message to a file.
TEST(Userbeacon, RecordReachesRsyslogAsDaemonErr)
{
	if (std::string(RSYSLOGD).empty() ||
		std::string(RSYSLOGD).find("NOTFOUND") != std::string::npos)
		GTEST_SKIP() << "rsyslogd is not installed (Debian package rsyslog)";
	std::string d = temp_folder("userbeacon-rsyslog");
	ASSERT_NE(d, "");
	std::ofstream(d + "/rsyslog.conf")
		<< "global(workDirectory=\"" << d << "\")\n"
		<< "module(load=\"imuxsock\" SysSock.Name=\"/dev/log\")\n"
		<< "template(name=\"line\" type=\"string\" string=\""
		   "%syslogfacility-text%.%syslogseverity-text% %programname%:%msg%\\n\")\n"
		<< "if $programname == \"userbeacon\" then action(type=\"omfile\" file=\"" << d
		<< "/out.log\" template=\"line\")\n";
	// Started by its path, as a service manager or cron starts it.
	sandbox_job job = program(USERBEACON);
	job.log_socket = false;
	job.service = {RSYSLOGD, "-n", "-f", d + "/rsyslog.conf", "-i", d + "/rsyslogd.pid"};
	job.read_back = d + "/out.log";
	job.scratch = d;
	sandbox_result r = sandbox_run(job);
	SANDBOX_CHECK(r);
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(r.read_back, "daemon.err userbeacon: " + user_line(r) + "\n");
}

// In the run's new pid namespace pids are handed out in order: the daemon,
// forked last, has the highest.
pid_t daemon_pid(const sandbox_result &r)
{
	pid_t pid = 0;
	for (const sandbox_exit &e : r.others)
		pid = std::max(pid, e.pid);
	return pid;
}

struct journal_case {
	const char *name;
	sandbox_start start;
	std::string word; ///< the first word it is started with
	const char *loginuid;
	const char *message; ///< empty: the user line
};

class UserbeaconJournal : public testing::TestWithParam<journal_case> {};

// A neighbour of the record in the run's journal, sent after it: a message
// of two lines, which journalctl writes in binary form, as it writes any
// value that holds a newline (journald's _SELINUX_CONTEXT under AppArmor).
constexpr const char *neighbour = "a message of two lines\nand its second";

// A real systemd-journald on /dev/log, as on a default Debian 12: the
// record as journalctl reads it back from the run's own journal.
TEST_P(UserbeaconJournal, HoldsTheRecordAsDaemonErrUnderTheProgramsName)
{
	const journal_case &c = GetParam();
	if (!journald_missing().empty())
		GTEST_SKIP() << journald_missing();
	std::string dir = temp_folder("userbeacon-journal");
	ASSERT_NE(dir, "");
	sandbox_job job = program(USERBEACON);
	job.argv = {c.word};
	job.start = c.start;
	job.loginuid = c.loginuid;
	sandbox_job run = with_journald(job, dir, "export");
	run.last_record = std::string("<14>neighbour: ") + neighbour;
	run.read_back_until = "\nSYSLOG_IDENTIFIER=neighbour\n";
	sandbox_result r = sandbox_run(run);
	SANDBOX_CHECK(r);
	if (std::string why = login_uid_missing(job, r); !why.empty())
		GTEST_SKIP() << why;
	EXPECT_EQ(status_text(r.status), "exit 0");
	EXPECT_EQ(statuses(non_daemon_statuses(r)), (std::vector<std::string>{"exit 0", "exit 0"}));
	journal_export read = journal_export_read(r.read_back);
	ASSERT_EQ(read.error, "") << r.read_back;
	ASSERT_EQ(read.entries.size(), 2u) << r.read_back;
	const journal_entry &e = read.entries[0], &n = read.entries[1];
	EXPECT_EQ(journal_value(e, "MESSAGE"), *c.message ? c.message : user_line(r));
	EXPECT_EQ(journal_value(e, "PRIORITY"), "3");        // LOG_ERR
	EXPECT_EQ(journal_value(e, "SYSLOG_FACILITY"), "3"); // LOG_DAEMON
	EXPECT_EQ(journal_value(e, "SYSLOG_IDENTIFIER"), "userbeacon");
	EXPECT_EQ(journal_value(e, "_PID"), std::to_string(daemon_pid(r)));
	EXPECT_EQ(journal_value(n, "MESSAGE"), std::string(neighbour));
}

INSTANTIATE_TEST_SUITE_P(Starts, UserbeaconJournal,
	testing::Values(
		// As a service manager or cron starts it: by its path, in a session
		// of its own.
		journal_case{"absolute_path", sandbox_start::own_session, USERBEACON, unset, ""},
		journal_case{"dot_slash", sandbox_start::terminal_job, "./userbeacon", unset, ""},
		journal_case{"empty_name", sandbox_start::terminal_job, "", unset, ""},
		journal_case{
			"login_name", sandbox_start::terminal_job, USERBEACON, "0", "User: root"}),
	[](const testing::TestParamInfo<journal_case> &p) { return p.param.name; });

} // namespace
