// SPDX-License-Identifier: MIT

#ifndef TESTING_PROC_HPP
#define TESTING_PROC_HPP

#include <string>
#include <vector>

/// How to start a child: its words, extra environment and standard output.
struct proc_job {
	std::vector<std::string> argv{};
	std::vector<std::string> env{}; ///< NAME=value entries added to ours
	std::string stdout_file{};      ///< opened write-only for stdout if set
	bool close_stdout = false;      ///< start with descriptor 1 closed
	bool stdout_hung_up = false;    ///< stdout on a terminal whose master side is closed
};

/// What a child left: its two output streams and its raw wait status.
struct proc_result {
	std::string out;
	std::string err;
	int status = -1;
};

/// A command as exec takes it: the file, its words and extra environment.
struct exec_words {
	std::string path;
	std::vector<std::string> argv{};
	std::vector<std::string> env{}; ///< NAME=value entries added to ours
};

/// cmd as this machine runs it: through the build's emulator where its file
/// is a program of the build's target, keeping its argv[0] and handing its
/// LD_PRELOAD to the program rather than to the emulator; else unchanged.
exec_words emulated(exec_words cmd);
/// True when the program at path runs through the build's emulator.
bool runs_emulated(const std::string &path);
/// True when it does so on the cross toolchain's C library (qemu's -L),
/// not the machine's own of the target.
bool runs_on_cross_libc(const std::string &path);
/// Why this build cannot check a program with memcheck, or null when it can.
const char *no_memcheck();

/// Why this machine cannot wire the job as it asks (no pseudo-terminal can
/// be made for a hung-up stdout, as in a chroot without /dev/pts), or
/// empty where it can. A job run there anyway exits 127 and says why.
std::string refused_here(const proc_job &job);
/// Runs a program with stdin on /dev/null and waits for it; captures output.
proc_result proc_run(const proc_job &job);
/// Runs a function in a forked child the same way; the child exits with its result.
proc_result proc_call(int (*fn)(void *), void *arg);
/// The words as an execve argument vector, null-terminated.
std::vector<char *> argv_of(const std::vector<std::string> &words);
/// Our environment behind the extra NAME=value entries, null-terminated.
std::vector<char *> env_with(const std::vector<std::string> &extra);
/// An entry for a job's env: the ASAN_OPTIONS this test runs with, option
/// added (name=value), for a sanitized child that needs it.
std::string asan_options_with(const std::string &option);
/// "exit N" or "signal N", for readable assertions.
std::string status_text(int status);
/// The job run under valgrind's memcheck, where this build can use it:
/// any error or unfreed byte makes the child exit 99.
proc_job under_valgrind(proc_job job);
/// Runs a program built with failalloc, its nth allocation failing, under
/// memcheck where this build can use it.
proc_result proc_run_failing(const char *path, long nth);
/// The words of a command that runs words under memcheck in the same way;
/// the words unchanged where this build has no use for it.
std::vector<std::string> valgrind_words(std::vector<std::string> words);

#endif
