// SPDX-License-Identifier: MIT
// Faults in the program under test: a preloaded library, or strace failing
// one call of the program's own.

#include "sandbox_parts.hpp"

#include "proc.hpp"

#include <string_view>
#include <utility>

sandbox_job with_preload(sandbox_job job, const std::string &lib)
{
	job.env.push_back("LD_PRELOAD=" + lib);
	// The sanitizer runtime wants to be loaded first; the preloaded
	// library only wraps a call and passes it on.
	job.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
	return job;
}

namespace {

sandbox_job under_strace(sandbox_job job, const std::vector<std::string> &options)
{
	std::vector<std::string> words = {TESTING_STRACE, "-f", "-qq", "-o", "/dev/strace.log"};
	words.insert(words.end(), options.begin(), options.end());
	words.push_back(absolute_path(job.path));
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

sandbox_job inject_fault(
	sandbox_job job, const std::string &syscall, const std::string &err, int nth)
{
	return under_strace(std::move(job),
		{"--inject=" + syscall + ":error=" + err + ":when=" + std::to_string(nth)});
}

int nth_call(const sandbox_job &job, const std::string &syscall, const std::string &needle,
	int match, sandbox_result &traced)
{
	if (std::string_view(TESTING_STRACE).empty() ||
		std::string_view(TESTING_STRACE).ends_with("NOTFOUND")) {
		traced = {.skipped = "strace is not installed (Debian package strace)"};
		return -1;
	}
	if (runs_emulated(job.path)) {
		traced = {.skipped = "strace would trace the emulator, not the program"};
		return -1;
	}
	sandbox_job job_traced = under_strace(job, {"-e", "trace=" + syscall});
	job_traced.read_back = "/dev/strace.log";
	traced = sandbox_run(job_traced);
	if (!traced.skipped.empty() || !traced.broken.empty())
		return -1;
	const std::string &log = traced.read_back;
	std::vector<std::pair<std::string, int>> counts;
	for (std::size_t pos = 0; pos < log.size();) {
		std::size_t nl = log.find('\n', pos);
		std::string line = log.substr(pos, nl - pos);
		pos = nl == std::string::npos ? log.size() : nl + 1;
		std::size_t blank = line.find(' ');
		std::string pid = line.substr(0, blank);
		if (line.find(" " + syscall + "(") == std::string::npos)
			continue;
		int *count = nullptr;
		for (auto &c : counts)
			if (c.first == pid)
				count = &c.second;
		if (count == nullptr)
			count = &counts.emplace_back(pid, 0).second;
		++*count;
		if (line.find(needle) != std::string::npos && --match == 0)
			return *count;
	}
	return 0;
}
