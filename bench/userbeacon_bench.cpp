// SPDX-License-Identifier: MIT
// Time from starting userbeacon until its record reaches /dev/log, at two
// hard descriptor limits, with close_range and with the one-by-one loop.
// Runs in a private /dev of its own (in a user namespace when not root).

#include "sandbox.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void start_to_record(benchmark::State &state, int log, const char *program)
{
	rlimit limit = {1024, static_cast<rlim_t>(state.range(0))};
	for (auto _ : state) {
		auto start = std::chrono::steady_clock::now();
		pid_t pid = fork();
		if (pid == 0) {
			(void)setrlimit(RLIMIT_NOFILE, &limit);
			(void)execl(program, program, static_cast<char *>(nullptr));
			_exit(127);
		}
		pollfd p = {log, POLLIN, 0};
		char record[2048];
		if (poll(&p, 1, 10000) != 1 || recv(log, record, sizeof record, 0) < 0) {
			state.SkipWithError("no record arrived");
			break;
		}
		std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
		state.SetIterationTime(took.count());
		// The starting process, the first child and the daemon.
		while (waitpid(-1, nullptr, 0) > 0) {
		}
	}
}

// In the private /dev: the benchmarks, with our socket at /dev/log.
int run_benchmarks(const std::string &dir)
{
	sandbox_result r;
	sandbox_enter({}, dir, r);
	const std::string &why = r.skipped.empty() ? r.broken : r.skipped;
	int log = why.empty() ? sandbox_log_socket() : -1;
	if (log < 0) {
		(void)std::fprintf(stderr, "userbeacon_bench: no private /dev/log: %s\n",
			why.empty() ? "binding it failed" : why.c_str());
		return 1;
	}
	(void)prctl(PR_SET_CHILD_SUBREAPER, 1);
	const std::pair<const char *, const char *> programs[] = {
		{"close_range", USERBEACON}, {"close_loop", USERBEACON_CLOSELOOP}};
	for (const auto &[name, path] : programs) {
		const char *program = path;
		benchmark::RegisterBenchmark((std::string("start_to_record/") + name).c_str(),
			[log, program](benchmark::State &s) { start_to_record(s, log, program); })
			->Arg(1024)
			->Arg(20000)
			->UseManualTime()
			->Unit(benchmark::kMicrosecond);
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}

} // namespace

// The folder of the private /dev is removed from outside the namespace,
// where nothing is mounted on it.
int main(int argc, char *argv[])
{
	benchmark::Initialize(&argc, argv);
	std::string dir = sandbox_dir();
	if (dir.empty()) {
		std::perror("userbeacon_bench: a folder for /dev");
		return 1;
	}
	pid_t pid = fork();
	if (pid == 0)
		std::exit(run_benchmarks(dir));
	int status = 1;
	(void)waitpid(pid, &status, 0);
	sandbox_dir_remove(dir);
	return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
