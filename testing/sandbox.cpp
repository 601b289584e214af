/*
 * Runs a program as a job describes, behind a private /dev, and gathers its output, wait statuses
 * and log records. sandbox_run forks a process that builds the /dev, then binds the log socket or
 * starts a service; that process forks a watcher, and the watcher forks the program, polls its
 * streams and reaps what ends. Results cross both process borders as one string of length-prefixed
 * fields over a pipe, so encode and decode must agree on the fields and their order. The strace
 * helpers only rewrite a job: nth_call finds the number of a call in a traced run, and
 * inject_fault makes the call of that number fail.
 */
#include "sandbox.hpp"

#include "proc.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;
constexpr auto run_limit = std::chrono::seconds(60);

// Reads errno, so call it before any cleanup that could change errno.
std::string errno_text(const std::string &what)
{
	return what + ": " + std::strerror(errno);
}

// A file that cannot be opened gives the same empty string as an empty one; wait_for_content
// relies on that while the file does not exist yet.
std::string slurp(const std::string &path)
{
	std::string text;
	int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
	char buf[4096];
	ssize_t n;
	while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
		text.append(buf, static_cast<std::size_t>(n));
	if (fd >= 0)
		(void)close(fd);
	return text;
}

bool touch(const std::string &path)
{
	int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
	return fd >= 0 && close(fd) == 0;
}

} // namespace

// A tmpfs, filled while the real /dev is still visible, then moved over it.
std::string sandbox_enter(const sandbox_job &job)
{
	if (unshare(CLONE_NEWNS) != 0)
		return errno_text("unshare(CLONE_NEWNS)");
	// Without this, mounts made below could spread back to the parent namespace where / is shared.
	if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
		return errno_text("making / private");
	char dir[] = "/tmp/sandbox-dev.XXXXXX";
	if (mkdtemp(dir) == nullptr)
		return errno_text("mkdtemp");
	std::string d = dir;
	bool ok = mount("sandbox", dir, "tmpfs", 0, "mode=755") == 0;
	// The real null device is bound over an empty file, as a bind mount needs an existing target.
	// It must happen before the move below, which hides the real /dev.
	if (job.null_is_directory)
		ok = ok && mkdir((d + "/null").c_str(), 0755) == 0;
	else
		ok = ok && touch(d + "/null") &&
			mount("/dev/null", (d + "/null").c_str(), nullptr, MS_BIND, nullptr) == 0;
	// The console is a plain file, so what the run writes to it can be read back afterwards.
	ok = ok && touch(d + "/console") && mount(dir, "/dev", nullptr, MS_MOVE, nullptr) == 0;
	// The chain of ok stops at the first step that fails, so errno is still that step's; it is
	// turned into text before rmdir can change it.
	std::string why = ok ? "" : errno_text("a private /dev");
	(void)rmdir(dir);
	return why;
}

int sandbox_log_socket()
{
	int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	sockaddr_un addr = {};
	addr.sun_family = AF_UNIX;
	std::strcpy(addr.sun_path, "/dev/log");
	int on = 1;
	// SO_PASSCRED has the kernel attach the sender's pid to each datagram, which receive stores
	// with the record.
	if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
		setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
		(void)close(fd);
		return -1;
	}
	return fd;
}

namespace {

void receive(int fd, std::vector<sandbox_record> &records)
{
	// Takes datagrams until recvmsg fails, as it does once the queue is empty. A length of 0 is an
	// empty record, not an end.
	for (;;) {
		char buf[65536];
		iovec iov = {buf, sizeof buf};
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
		msghdr msg = {};
		msg.msg_iov = &iov;
		msg.msg_iovlen = 1;
		msg.msg_control = control;
		msg.msg_controllen = sizeof control;
		ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
		if (n < 0)
			return;
		pid_t pid = 0;
		for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
			if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
				ucred cred;
				std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
				pid = cred.pid;
			}
		}
		records.push_back({std::string(buf, static_cast<std::size_t>(n)), pid});
	}
}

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
	// Gives up after ten seconds and returns the pid all the same.
	for (auto end = clock_type::now() + std::chrono::seconds(10);
		stat("/dev/log", &st) != 0 && clock_type::now() < end;)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	return pid;
}

// Asks with SIGTERM and polls for five seconds, so that the service can write out its files; one
// still running then is killed and reaped.
void stop_service(pid_t pid)
{
	(void)kill(pid, SIGTERM);
	auto end = clock_type::now() + std::chrono::seconds(5);
	while (waitpid(pid, nullptr, WNOHANG) == 0 && clock_type::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
	if (kill(pid, SIGKILL) == 0)
		(void)waitpid(pid, nullptr, 0);
}

// Returns at the first byte seen or after ten seconds, so the content may still be growing.
void wait_for_content(const std::string &path)
{
	auto end = clock_type::now() + std::chrono::seconds(10);
	while (slurp(path).empty() && clock_type::now() < end)
		std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

[[noreturn]] void exec_program(const sandbox_job &job, int out, int err, int inherited)
{
	int in = open("/dev/null", O_RDONLY);
	(void)dup2(in, 0);
	(void)dup2(out, 1);
	(void)dup2(err, 2);
	// dup2 clears close-on-exec on its copy, so the pipe's write end survives exec at inherit_fd.
	if (inherited >= 0)
		(void)dup2(inherited, job.inherit_fd);
	// Lowered only after the dup2 calls: dup2 refuses a target number at or above the soft limit.
	// A hard limit of 0 leaves both limits as they are.
	if (job.hard_nofile != 0) {
		rlimit rl = {job.soft_nofile, job.hard_nofile};
		(void)setrlimit(RLIMIT_NOFILE, &rl);
	}
	if (!job.loginuid.empty()) {
		int fd = open("/proc/self/loginuid", O_WRONLY);
		if (write(fd, job.loginuid.data(), job.loginuid.size()) < 0)
			_exit(126);
		(void)close(fd);
	}
	std::vector<char *> argv = argv_of(job.argv);
	std::vector<char *> envp = env_with(job.env);
	(void)execve(job.path.c_str(), argv.data(), envp.data());
	_exit(127);
}

// A pipe is at its end only when no process holds its write end. The poll with no timeout keeps
// read from blocking while one still does.
bool at_eof(int fd)
{
	pollfd p = {fd, POLLIN, 0};
	char c;
	return poll(&p, 1, 0) == 1 && read(fd, &c, 1) == 0;
}

struct watch {
	int fds[3]; // stdout, stderr, log socket; -1 when closed or absent
	pid_t starter;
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
		// The descriptor is tested first because n is unset when the loop never read. A negative
		// n, as from an empty non-blocking pipe, leaves the stream open for the next round.
		if (w.fds[i] >= 0 && n == 0) {
			(void)close(w.fds[i]);
			w.fds[i] = -1;
		}
	}
	if (w.fds[2] >= 0)
		receive(w.fds[2], r.records);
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
		} else {
			r.others.push_back({pid, status});
		}
	}
	// A pid of 0 means that children still run; only ECHILD says that none is left.
	return !(pid < 0 && errno == ECHILD);
}

void run_and_watch(const sandbox_job &job, int log, sandbox_result &r)
{
	int out[2], err[2], inh[2] = {-1, -1};
	if (pipe2(out, O_CLOEXEC | O_NONBLOCK) != 0 || pipe2(err, O_CLOEXEC | O_NONBLOCK) != 0 ||
		(job.inherit_fd >= 0 && pipe2(inh, O_CLOEXEC) != 0)) {
		r.err = errno_text("pipe2");
		return;
	}
	pid_t pid = fork();
	if (pid == 0)
		exec_program(job, out[1], err[1], inh[1]);
	(void)close(out[1]);
	(void)close(err[1]);
	// The watcher's own copy of the write end would keep at_eof false for good.
	if (inh[1] >= 0)
		(void)close(inh[1]);
	watch w = {{out[0], err[0], log}, pid, false};
	bool daemon_killed = false;
	bool ended = false;
	for (auto end = clock_type::now() + run_limit; !ended && clock_type::now() < end;) {
		// poll skips entries of -1, the closed streams. Its 10 ms timeout keeps reap running,
		// since a child's exit alone does not wake it.
		pollfd p[3] = {{w.fds[0], POLLIN, 0}, {w.fds[1], POLLIN, 0}, {w.fds[2], POLLIN, 0}};
		(void)poll(p, 3, 10);
		read_streams(w, r);
		ended = !reap(w, r);
		// A waiting daemon: once the others are gone, only it could hold the pipe.
		if (!ended && job.daemon_waits && !daemon_killed && !r.records.empty() &&
			w.starter_reaped && !r.others.empty()) {
			// Looked at before the kill: the daemon's death closes its descriptors, and the pipe
			// would then be at its end whatever the daemon had done. The sender of the first
			// record is taken for the daemon.
			r.inherited_closed = inh[0] >= 0 && at_eof(inh[0]);
			(void)kill(r.records.front().pid, SIGKILL);
			daemon_killed = true;
		}
	}
	// Picks up what was written between the last read and the last exit.
	read_streams(w, r);
	if (!ended) {
		r.err += "[the run did not end in time]";
		for (const sandbox_record &rec : r.records)
			(void)kill(rec.pid, SIGKILL);
	}
	// The log socket is left open, as the caller made it.
	for (int fd : {w.fds[0], w.fds[1], inh[0]})
		if (fd >= 0)
			(void)close(fd);
}

// The length in front lets a field hold any byte, colons and newlines too: "a:b" becomes "3:a:b".
void put(std::string &wire, const std::string &s)
{
	wire += std::to_string(s.size()) + ":" + s;
}

void put(std::string &wire, long n)
{
	put(wire, std::to_string(n));
}

// From "3:a:b2:42" at pos 0, the colon is at 1 and the length is 3, so it returns "a:b" and moves
// pos to 5; the next call returns "42" and moves pos to 9, the end.
std::string take(const std::string &wire, std::size_t &pos)
{
	std::size_t colon = wire.find(':', pos);
	// An empty or used-up wire gives empty fields from here on.
	if (colon == std::string::npos) {
		pos = wire.size();
		return "";
	}
	std::size_t len = std::stoul(wire.substr(pos, colon - pos));
	pos = colon + 1 + len;
	return wire.substr(colon + 1, len);
}

// An empty field reads as -1, so decoding an empty wire gives status -1, and the list loops in
// decode run zero times.
long take_long(const std::string &wire, std::size_t &pos)
{
	std::string s = take(wire, pos);
	return s.empty() ? -1 : std::stol(s);
}

// A new field needs its put here and its take at the same place in decode. Each list goes out as
// its count, then its entries.
std::string encode(const sandbox_result &r)
{
	std::string w;
	put(w, r.skipped);
	put(w, r.out);
	put(w, r.err);
	put(w, r.status);
	put(w, static_cast<long>(r.others.size()));
	for (const sandbox_exit &e : r.others) {
		put(w, e.pid);
		put(w, e.status);
	}
	put(w, static_cast<long>(r.records.size()));
	for (const sandbox_record &rec : r.records) {
		put(w, rec.text);
		put(w, rec.pid);
	}
	put(w, r.console);
	put(w, r.read_back);
	put(w, r.inherited_closed ? 1 : 0);
	return w;
}

sandbox_result decode(const std::string &w)
{
	sandbox_result r;
	std::size_t pos = 0;
	r.skipped = take(w, pos);
	r.out = take(w, pos);
	r.err = take(w, pos);
	r.status = static_cast<int>(take_long(w, pos));
	for (long n = take_long(w, pos); n > 0; n--) {
		pid_t pid = static_cast<pid_t>(take_long(w, pos));
		r.others.push_back({pid, static_cast<int>(take_long(w, pos))});
	}
	for (long n = take_long(w, pos); n > 0; n--) {
		std::string text = take(w, pos);
		r.records.push_back({text, static_cast<pid_t>(take_long(w, pos))});
	}
	r.console = take(w, pos);
	r.read_back = take(w, pos);
	r.inherited_closed = take_long(w, pos) == 1;
	return r;
}

// Writes on after a partial write, then closes fd, which is the end that receive_all waits for.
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
		// _exit skips the exit handlers and the stdio buffers copied from the parent.
		_exit(0);
	}
	(void)close(p[1]);
	// Read before waiting: a report larger than the pipe's buffer blocks the child until someone
	// reads, and waiting first would hang both.
	std::string wire = receive_all(p[0]);
	(void)waitpid(pid, status, 0);
	return wire;
}

// The program runs under a watcher that is a child subreaper: it has
// every process of the run to reap and no other, such as a service.
void sandbox_main(const sandbox_job &job, int report)
{
	sandbox_result r;
	(void)setsid();
	r.skipped = sandbox_enter(job);
	int log = -1;
	if (r.skipped.empty() && job.log_socket && (log = sandbox_log_socket()) < 0)
		r.skipped = errno_text("binding /dev/log");
	// A sandbox that cannot be set up is reported as skipped, with the step that failed, and the
	// program is not run.
	if (!r.skipped.empty())
		return send(report, encode(r));
	// Started before the watcher is forked, so the service is the watcher's sibling and never
	// shows up in its waitpid.
	pid_t service = job.service.empty() ? 0 : start_service(job.service);
	int status;
	std::string wire = in_child(
		[&](int fd) {
			(void)prctl(PR_SET_CHILD_SUBREAPER, 1);
			sandbox_result watched;
			run_and_watch(job, log, watched);
			send(fd, encode(watched));
		},
		&status);
	r = decode(wire);
	r.console = slurp("/dev/console");
	if (service > 0) {
		wait_for_content(job.read_back);
		stop_service(service);
	}
	// Read after the service has stopped, so that what it wrote while ending is included.
	if (!job.read_back.empty())
		r.read_back = slurp(job.read_back);
	send(report, encode(r));
}

} // namespace

sandbox_result sandbox_run(const sandbox_job &job)
{
	int status;
	std::string wire = in_child([&](int fd) { sandbox_main(job, fd); }, &status);
	// Even an empty result encodes to some bytes, so an empty wire means that the child sent
	// nothing.
	if (wire.empty())
		return sandbox_result{.err = "the sandbox died: " + status_text(status)};
	return decode(wire);
}

// The daemon is the process that sent the first record. Gives -1 when nothing was logged or when
// that sender is not among the others, as when the started program itself logged.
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

std::string record_body(const std::string &text)
{
	// "<27>" and a 15-character time stamp with its blank.
	std::size_t start = text.find('>');
	// 17 is the '>' itself, 15 for the stamp and 1 for the blank: in "<27>Jan  1 00:00:00 hello"
	// the '>' is at 3 and the body starts at 20. The min keeps substr from throwing on a shorter
	// text.
	return start == std::string::npos ? text : text.substr(std::min(text.size(), start + 17));
}

sandbox_job with_preload(sandbox_job job, const std::string &lib)
{
	job.env.push_back("LD_PRELOAD=" + lib);
	// The sanitizer runtime wants to be loaded first; the preloaded
	// library only wraps fork and passes it on.
	job.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
	return job;
}

namespace {

sandbox_job under_strace(sandbox_job job, const std::vector<std::string> &options)
{
	std::vector<std::string> words = {TESTING_STRACE, "-f", "-qq", "-o", "/dev/strace.log"};
	words.insert(words.end(), options.begin(), options.end());
	words.push_back(job.path);
	// argv[0] is left out, as strace starts the program by its path; argv must therefore hold at
	// least one word.
	words.insert(words.end(), job.argv.begin() + 1, job.argv.end());
	job.path = TESTING_STRACE;
	job.argv = words;
	// LeakSanitizer cannot work under ptrace, and the sanitizer runtimes'
	// own signal handlers would add rt_sigaction calls to the count.
	const std::string no_handlers = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
					"handle_abort=0:handle_sigill=0:handle_sigtrap=0";
	job.env.push_back("ASAN_OPTIONS=detect_leaks=0:use_sigaltstack=0:" + no_handlers);
	job.env.push_back("UBSAN_OPTIONS=" + no_handlers);
	return job;
}

} // namespace

// For "openat", "ENOSPC" and 2 the option is "--inject=openat:error=ENOSPC:when=2".
sandbox_job inject_fault(
	sandbox_job job, const std::string &syscall, const std::string &err, int nth)
{
	return under_strace(std::move(job),
		{"--inject=" + syscall + ":error=" + err + ":when=" + std::to_string(nth)});
}

// Runs the job once under strace and returns the 1-based number, within its process, of the first
// call whose line contains needle: 0 when none does, -1 when the sandbox was skipped. Counting is
// per pid because strace's when= counts per process. With lines "7 openat(a", "8 openat(c" and "7
// openat(b", needle "b" gives 2, not 3.
int nth_call(const sandbox_job &job, const std::string &syscall, const std::string &needle)
{
	sandbox_job traced = under_strace(job, {"-e", "trace=" + syscall});
	traced.read_back = "/dev/strace.log";
	sandbox_result r = sandbox_run(traced);
	if (!r.skipped.empty())
		return -1;
	const std::string &log = r.read_back;
	std::vector<std::pair<std::string, int>> counts;
	for (std::size_t pos = 0; pos < log.size();) {
		std::size_t nl = log.find('\n', pos);
		std::string line = log.substr(pos, nl - pos);
		pos = nl == std::string::npos ? log.size() : nl + 1;
		std::size_t blank = line.find(' ');
		std::string pid = line.substr(0, blank);
		// The blank and the parenthesis match the whole name, so "open" does not count "openat". A
		// "resumed" line lacks this form, so a call split over two lines counts once.
		if (line.find(" " + syscall + "(") == std::string::npos)
			continue;
		int *count = nullptr;
		for (auto &c : counts)
			if (c.first == pid)
				count = &c.second;
		if (count == nullptr)
			count = &counts.emplace_back(pid, 0).second;
		++*count;
		if (line.find(needle) != std::string::npos)
			return *count;
	}
	return 0;
}
