// SPDX-License-Identifier: MIT

#ifndef TESTING_SANDBOX_PARTS_HPP
#define TESTING_SANDBOX_PARTS_HPP

// The pieces of the sandbox, shared by its own files only: tests include
// sandbox.hpp.

#include "sandbox.hpp"
#include "user_namespace.hpp"

#include <string>
#include <vector>

/// Puts the failed step and errno in r as a sandbox that broke: the probe
/// passed, so the machine allows it. Returns false, so that a caller can
/// return it.
bool sandbox_broke(sandbox_result &r, const std::string &step);
/// what, a colon and the text of errno.
std::string errno_text(const std::string &what);
/// True when path is the root of a mount; / is not, in a chroot.
bool is_mount_root(const char *path);
/// Makes every mount of our mount namespace private, even those above our
/// root in a chroot, first entering a new namespace where new_namespace
/// says so; false, with r broken, when it cannot.
bool private_mounts(sandbox_result &r, bool new_namespace);
/// Makes the links to the job's preloaded libraries in dir, the run's /dev
/// to be; false when one cannot be made.
bool link_preloads(const sandbox_job &job, const std::string &dir);
/// The LD_PRELOAD entry that names those links, or empty with none.
std::string preload_entry(const sandbox_job &job);
/// The whole content of a file; empty when it cannot be read.
std::string slurp(const std::string &path);

/// Both ends of a pseudo-terminal, opened while /dev/pts can be seen.
struct sandbox_tty {
	int master = -1;
	int slave = -1;
};

/// In the runner: leads a new session on a new pty, which is the session's
/// controlling terminal when the job runs as a terminal's job; returns why
/// it could not, or an empty string.
std::string open_terminal(const sandbox_job &job, sandbox_tty &tty);
/// In the program: takes the place on the terminal tty that the job asks
/// for and puts stdin there (on /dev/null for a session of its own).
bool join_terminal(const sandbox_job &job, int tty);

/// The descriptors a started program gets: stdout, stderr, its terminal's
/// slave side and the pipes to plant, as {write end, number}; and the pipe,
/// closed on exec, that says why it could not be set up.
struct sandbox_wiring {
	int out;
	int err;
	int tty;
	std::vector<std::pair<int, int>> planted;
	int setup;
};

/// In a forked child: sets up the start the job asks for and executes it.
[[noreturn]] void start_program(const sandbox_job &job, const sandbox_wiring &w);

/// Sends text as one datagram to /dev/log; false, errno set, when it cannot.
bool sandbox_log_send(const std::string &text);
/// Adds every datagram waiting on the log socket fd to records, each
/// whole; false when one came cut.
bool receive_records(int fd, std::vector<sandbox_record> &records);

/// In the runner: starts the program and watches it until every
/// process of the run has ended; the service, our child too, is not one.
void run_and_watch(const sandbox_job &job, int log, int tty, pid_t service, sandbox_result &r);

/// A result as bytes, to pass it from the runner up to the test, and back.
std::string encode(const sandbox_result &r);
sandbox_result decode(const std::string &wire);

#endif
