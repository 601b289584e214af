// SPDX-License-Identifier: MIT

#include "proc.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

struct pipes {
	int out[2];
	int err[2];
};

// A descriptor, or -1 with the step that failed and its errno.
struct opened {
	int fd;
	const char *step;
	int error;
};

// A pty's slave side with its master closed, as a terminal that went away:
// writes to it fail with EIO. Not made the controlling terminal, so the
// hang-up sends no signal. Where /dev/ptmx finds no devpts (a chroot
// without /dev/pts), opening it fails with ENODEV.
opened hung_up_tty()
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master < 0)
		return {-1, "opening /dev/ptmx", errno};
	opened slave = {-1, "unlocking the pseudo-terminal", 0};
	if (grantpt(master) == 0 && unlockpt(master) == 0) {
		// One thread: ptsname's static buffer is safe here.
		// cppcheck-suppress ptsnameCalled
		const char *name = ptsname(master);
		slave = {name == nullptr ? -1 : open(name, O_RDWR | O_NOCTTY),
			"opening the pseudo-terminal's slave side", 0};
	}
	slave.error = errno;
	(void)close(master);
	return slave;
}

// fd put at number, and closed where it stood: the program inherits only
// the number.
void move_to(int fd, int number)
{
	if (fd >= 0 && fd != number) {
		(void)dup2(fd, number);
		(void)close(fd);
	}
}

// The job's stdout on a hung-up terminal; where none can be made, the
// child says why and exits 127 rather than run with stdout on the pipe.
void hang_up_stdout()
{
	opened tty = hung_up_tty();
	if (tty.fd < 0) {
		(void)dprintf(2, "proc_run: no hung-up terminal: %s: %s\n", tty.step,
			std::strerror(tty.error));
		_exit(127);
	}
	move_to(tty.fd, 1);
}

// Child side: stdin from /dev/null, stdout and stderr onto the pipes.
void wire_child(const pipes &p, const proc_job *job)
{
	move_to(open("/dev/null", O_RDONLY), 0);
	(void)dup2(p.out[1], 1);
	(void)dup2(p.err[1], 2);
	if (job && !job->stdout_file.empty())
		move_to(open(job->stdout_file.c_str(), O_WRONLY), 1);
	if (job && job->stdout_hung_up)
		hang_up_stdout();
	if (job && job->close_stdout)
		(void)close(1);
	// Nothing else that the test process holds, or was started with.
	(void)close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
}

void drain(const pipes &p, proc_result &r)
{
	(void)close(p.out[1]);
	(void)close(p.err[1]);
	pollfd fds[2] = {{p.out[0], POLLIN, 0}, {p.err[0], POLLIN, 0}};
	std::string *sinks[2] = {&r.out, &r.err};
	int open_fds = 2;
	while (open_fds > 0) {
		if (poll(fds, 2, -1) < 0 && errno != EINTR)
			break;
		for (int i = 0; i < 2; i++) {
			if (fds[i].fd < 0 || fds[i].revents == 0)
				continue;
			char buf[4096];
			ssize_t n = read(fds[i].fd, buf, sizeof buf);
			if (n > 0) {
				sinks[i]->append(buf, static_cast<std::size_t>(n));
				continue;
			}
			(void)close(fds[i].fd);
			fds[i].fd = -1;
			open_fds--;
		}
	}
}

// qemu says on stderr that a signal ended its program: not the program's
// own output, so it is dropped.
void drop_emulator_note(std::string &err)
{
	if (std::string_view(TESTING_EMULATOR).empty())
		return;
	std::size_t at = err.find("qemu: uncaught target signal ");
	if (at == std::string::npos || (at > 0 && err[at - 1] != '\n'))
		return;
	std::size_t nl = err.find('\n', at);
	err.erase(at, nl == std::string::npos ? std::string::npos : nl - at + 1);
}

template <typename Child>
proc_result run_child(Child child)
{
	pipes p;
	proc_result r;
	if (pipe2(p.out, O_CLOEXEC) != 0 || pipe2(p.err, O_CLOEXEC) != 0)
		return r;
	pid_t pid = fork();
	if (pid == 0)
		child(p);
	drain(p, r);
	while (waitpid(pid, &r.status, 0) < 0 && errno == EINTR) {
	}
	drop_emulator_note(r.err);
	return r;
}

// The bytes of an ELF header that name its class, byte order and machine;
// empty when path is no ELF file.
std::string elf_machine(const char *path)
{
	unsigned char h[20] = {};
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	bool elf = fd >= 0 && read(fd, h, sizeof h) == static_cast<ssize_t>(sizeof h) &&
		h[0] == 0x7f && h[1] == 'E' && h[2] == 'L' && h[3] == 'F';
	if (fd >= 0)
		(void)close(fd);
	return elf ? std::string{static_cast<char>(h[4]), static_cast<char>(h[5]),
			     static_cast<char>(h[18]), static_cast<char>(h[19])}
		   : "";
}

// The build's emulator, its words split at '|'; empty when there is none.
std::vector<std::string> emulator()
{
	std::vector<std::string> words;
	std::string all = TESTING_EMULATOR;
	for (std::size_t pos = 0; pos < all.size();) {
		std::size_t bar = std::min(all.find('|', pos), all.size());
		words.push_back(all.substr(pos, bar - pos));
		pos = bar + 1;
	}
	return words;
}

} // namespace

bool runs_emulated(const std::string &path)
{
	// Under the emulator, /proc/self/exe is the test's own program.
	return !std::string_view(TESTING_EMULATOR).empty() &&
		elf_machine(path.c_str()) == elf_machine("/proc/self/exe");
}

bool runs_on_cross_libc(const std::string &path)
{
	std::vector<std::string> words = emulator();
	return runs_emulated(path) && std::find(words.begin(), words.end(), "-L") != words.end();
}

exec_words emulated(exec_words cmd)
{
	if (!runs_emulated(cmd.path))
		return cmd;
	std::vector<std::string> words = emulator();
	std::vector<std::string> env;
	for (const std::string &e : cmd.env)
		if (e.starts_with("LD_PRELOAD=")) {
			words.push_back("-E");
			words.push_back(e);
		} else {
			env.push_back(e);
		}
	words.push_back("-0");
	words.push_back(cmd.argv.empty() ? "" : cmd.argv[0]);
	words.push_back(cmd.path);
	if (!cmd.argv.empty())
		words.insert(words.end(), cmd.argv.begin() + 1, cmd.argv.end());
	return {words[0], words, env};
}

const char *no_memcheck()
{
#if defined(TESTING_SANITIZED)
	return "this build checks memory with its sanitizers";
#elif defined(TESTING_VALGRIND)
	return nullptr;
#else
	return std::string_view(TESTING_EMULATOR).empty()
		? "valgrind is not installed"
		: "memcheck cannot run a program under qemu-user";
#endif
}

std::vector<char *> argv_of(const std::vector<std::string> &words)
{
	std::vector<char *> argv;
	argv.reserve(words.size() + 1);
	for (const std::string &w : words)
		argv.push_back(const_cast<char *>(w.c_str()));
	argv.push_back(nullptr);
	return argv;
}

std::vector<char *> env_with(const std::vector<std::string> &extra)
{
	// Ours come first: getenv takes the first entry of a name.
	std::vector<char *> envp;
	envp.reserve(extra.size() + 1);
	for (const std::string &e : extra)
		envp.push_back(const_cast<char *>(e.c_str()));
	for (char **e = environ; *e; e++)
		envp.push_back(*e);
	envp.push_back(nullptr);
	return envp;
}

// Asks the machine itself, not hung_up_tty, so that a fault there fails
// the job instead of skipping it.
std::string refused_here(const proc_job &job)
{
	if (!job.stdout_hung_up)
		return "";
	int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (master < 0)
		return std::string("no pseudo-terminal can be made here for stdout: opening "
				   "/dev/ptmx: ") +
			std::strerror(errno);
	(void)close(master);
	return "";
}

proc_result proc_run(const proc_job &job)
{
	exec_words cmd = emulated({job.argv.empty() ? "" : job.argv[0], job.argv, job.env});
	std::vector<char *> argv = argv_of(cmd.argv);
	std::vector<char *> envp = env_with(cmd.env);
	return run_child([&](const pipes &p) {
		wire_child(p, &job);
		(void)execve(cmd.path.c_str(), argv.data(), envp.data());
		_exit(127);
	});
}

proc_result proc_call(int (*fn)(void *), void *arg)
{
	return run_child([&](const pipes &p) {
		wire_child(p, nullptr);
		std::exit(fn(arg));
	});
}

std::string asan_options_with(const std::string &option)
{
	const char *options = std::getenv("ASAN_OPTIONS");
	std::string before =
		options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
	return "ASAN_OPTIONS=" + before + option;
}

std::string status_text(int status)
{
	if (WIFEXITED(status))
		return "exit " + std::to_string(WEXITSTATUS(status));
	if (WIFSIGNALED(status))
		return "signal " + std::to_string(WTERMSIG(status));
	return "status " + std::to_string(status);
}

std::vector<std::string> valgrind_words(std::vector<std::string> words)
{
#if defined(TESTING_VALGRIND) && !defined(TESTING_SANITIZED)
	// No gdbserver: its files in /tmp are named by pid, which repeats in a
	// pid namespace. No inlined frames in its reports: reading them costs a
	// quarter of each start, and a report fails the test either way.
	std::vector<std::string> prefix = {TESTING_VALGRIND, "-q", "--vgdb=no",
		"--read-inline-info=no", "--leak-check=full", "--show-leak-kinds=all",
		"--errors-for-leak-kinds=all", "--error-exitcode=99"};
	words.insert(words.begin(), prefix.begin(), prefix.end());
#endif
	return words;
}

proc_job under_valgrind(proc_job job)
{
	job.argv = valgrind_words(job.argv);
	return job;
}

proc_result proc_run_failing(const char *path, long nth)
{
	return proc_run(under_valgrind({{path}, {"FAILALLOC_NTH=" + std::to_string(nth)}}));
}
