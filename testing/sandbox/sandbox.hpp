// SPDX-License-Identifier: MIT

#ifndef TESTING_SANDBOX_HPP
#define TESTING_SANDBOX_HPP

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a program that may detach into a daemon inside a private mount
// namespace (inside a user namespace too when not run as root): a /dev of
// its own with the real null device bound into it, an empty /dev/console
// file, and our own datagram socket at /dev/log. The runner is the first
// process of a pid namespace of the run's, so it reaps every process the
// program leaves, and whatever is left ends with it.
// The program starts as a shell starts a job on a terminal, unless the job
// says otherwise: umask 077, working directory /tmp, signals at their
// defaults, an empty signal mask, and nothing open but 0, 1, 2 and the
// descriptors the job plants.

/// Where the program stands when it starts.
enum class sandbox_start : std::uint8_t {
	terminal_job,    ///< own process group, foreground of the runner's terminal
	terminal_leader, ///< leads a new session whose controlling terminal is a pty
	own_session,     ///< leads a new session with no terminal, as cron starts it
};

/// A folder of ours bound over one of the machine's for the run.
struct sandbox_bind {
	std::string from;
	std::string to;
};

/// How to run the program and what to change around it.
struct sandbox_job {
	std::string path;                   ///< program to execute; a relative path is ours
	std::vector<std::string> argv{};    ///< its words, argv[0] first
	std::vector<std::string> env{};     ///< NAME=value entries added to ours
	std::vector<std::string> preload{}; ///< libraries preloaded into the program
	unsigned long soft_nofile = 0;      ///< descriptor limits to set; 0 keeps them
	unsigned long hard_nofile = 0;
	sandbox_start start = sandbox_start::terminal_job;
	bool hup_ignored = false;       ///< SIGHUP ignored at start, as by nohup
	bool hup_blocked = false;       ///< SIGHUP in the signal mask at start
	bool std_closed = false;        ///< descriptors 0, 1 and 2 closed at start
	std::vector<int> plant_fds{};   ///< pipes' write ends passed at these numbers
	bool log_socket = true;         ///< bind our socket at /dev/log
	bool null_is_directory = false; ///< /dev/null is a directory, not the device
	std::string loginuid{};         ///< the login uid the run starts with, if set
	bool daemon_waits = false;      ///< the daemon waits to be killed after its record
	std::vector<std::string>
		service{};                 ///< started first, waited for at /dev/log, stopped after
	std::vector<sandbox_bind> binds{}; ///< bound before the service starts
	std::string log_link{};            ///< /dev/log made a link to this, the service's socket
	std::string read_back{};           ///< a file whose content is returned, such as a log
	std::string scratch{}; ///< a folder of the test's that the run removes when it ends
	std::vector<std::string> read_back_command{}; ///< run before the service stops, until it
						      ///< prints; its stdout is returned
	std::string read_back_until{}; ///< and, where set, until what it prints holds this
	std::string last_record{};     ///< sent to /dev/log by the runner once the run's
				       ///< processes have ended, behind their records
	unsigned run_seconds = 15;     ///< how long the run may last on a fast machine, times the
				       ///< factor; then its processes are killed and it is broken
};

/// A datagram that reached /dev/log and the process that sent it.
struct sandbox_record {
	std::string text;
	pid_t pid;
};

/// A process the run left, with its raw wait status.
struct sandbox_exit {
	pid_t pid;
	int status;
};

/// What the run left behind.
struct sandbox_result {
	std::string skipped{}; ///< what this machine refuses the run; empty when it ran
	std::string broken{};  ///< what went wrong in the sandbox itself; empty if nothing
	std::string out{};     ///< the starting process's stdout and stderr, and
	std::string err{};     ///< those of its children until they closed them
	int status = -1;       ///< the starting process
	std::vector<sandbox_exit> others{}; ///< every other process, in reaping order
	std::vector<sandbox_record> records{};
	std::string console{}; ///< what reached /dev/console
	std::string read_back{};
	std::vector<int> closed_fds{}; ///< planted ones whose reader saw EOF while the daemon lived
	std::string loginuid{};        ///< the login uid the run had, as the program reads it
};

/// Why this machine refuses every run, tried once with a set-up known to be
/// good; empty when it allows them. sandbox_run asks it first.
std::string sandbox_refused();

/// Gives this process the private /dev that sandbox_run gives a run, built
/// in the empty folder dir; sets r.skipped or r.broken when it cannot.
void sandbox_enter(const sandbox_job &job, const std::string &dir, sandbox_result &r);
/// Makes an empty folder for sandbox_enter; empty when it cannot.
std::string sandbox_dir();
/// Removes that folder and what a run left in it.
void sandbox_dir_remove(const std::string &dir);
/// Binds a datagram socket at /dev/log that passes the senders' credentials.
int sandbox_log_socket();
/// Runs job in a namespace of its own and reports what happened.
sandbox_result sandbox_run(const sandbox_job &job);
/// The status of the process that sent the records, or -1 when none did.
int daemon_status(const sandbox_result &r);
/// The statuses of the processes that sent no record.
std::vector<int> non_daemon_statuses(const sandbox_result &r);
/// The part of a record after "<PRI>Mmm dd hh:mm:ss ".
std::string record_body(const std::string &text);

/// Why a systemd-journald of the run's own cannot be had here, or empty.
std::string journald_missing();
/// job with a systemd-journald of its own as the service, its files in the
/// empty folder dir; the read-back is what journalctl prints, in the output
/// format given, of the records that came through /dev/log.
sandbox_job with_journald(sandbox_job job, const std::string &dir, const std::string &format);

/// job with lib preloaded into the program. The loader splits LD_PRELOAD
/// at spaces and colons, which lib's path may hold: the program preloads
/// it by a link in the run's /dev.
sandbox_job with_preload(sandbox_job job, const std::string &lib);
/// path made absolute against our working directory, which a run leaves.
std::string absolute_path(const std::string &path);

#endif
