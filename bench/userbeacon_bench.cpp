// SPDX-License-Identifier: MIT
// Time from starting userbeacon until its record reaches /dev/log, at two
// hard descriptor limits, with close_range and with the one-by-one loop.
// Needs the rights for a private mount namespace (root).

#include "sandbox.hpp"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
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

} // namespace

int main(int argc, char *argv[])
{
	benchmark::Initialize(&argc, argv);
	std::string why = sandbox_enter({});
	int log = why.empty() ? sandbox_log_socket() : -1;
	if (log < 0) {
		(void)std::fprintf(stderr,
			"userbeacon_bench: no private /dev/log (%s); run as root\n", why.c_str());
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
