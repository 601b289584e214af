// SPDX-License-Identifier: MIT
// Runs a program in a private /dev with our own socket at /dev/log and shows
// what it wrote, how each of its processes ended and what it logged. With
// --journal, a systemd-journald of the run's own owns /dev/log, and what
// it holds is shown as journalctl prints it. Exits 1 when that could not
// be shown, when a process ended other than with status 0, or when nothing
// was logged; 77 when journald cannot run here (not installed, or the
// machine lacks what it needs), with the reason.

#include "proc.hpp"
#include "sandbox.hpp"
#include "temp_folder.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Every process of the run ended with status 0.
bool all_exited_zero(const sandbox_result &r)
{
	bool zero = status_text(r.status) == "exit 0";
	for (const sandbox_exit &e : r.others)
		zero = zero && status_text(e.status) == "exit 0";
	return zero;
}

void show(const sandbox_result &r)
{
	(void)std::fputs(r.out.c_str(), stdout);
	(void)std::fputs(r.err.c_str(), stderr);
	std::printf("(exit status: %s", status_text(r.status).c_str());
	for (const sandbox_exit &e : r.others)
		std::printf(
			"; process %d: %s", static_cast<int>(e.pid), status_text(e.status).c_str());
	std::printf(")\n");
	for (const sandbox_record &rec : r.records)
		std::printf(
			"logged by process %d: %s\n", static_cast<int>(rec.pid), rec.text.c_str());
	if (!r.read_back.empty())
		std::printf("in the journal: %s", r.read_back.c_str());
	if (!r.console.empty())
		std::printf("on the console: %s", r.console.c_str());
}

// The job's run with journald at /dev/log, in a folder of its own.
sandbox_result run_with_journald(const sandbox_job &job)
{
	std::string dir = temp_folder("logged_by");
	if (dir.empty())
		return {.broken = "no folder for the journal"};
	// The short format, as `journalctl -t userbeacon` shows it; the host
	// name is the machine's own.
	return sandbox_run(with_journald(job, dir, "short"));
}

} // namespace

int main(int argc, char *argv[])
{
	bool journal = argc > 1 && std::string_view(argv[1]) == "--journal";
	if (argc < 2 + journal) {
		(void)std::fprintf(stderr, "usage: logged_by [--journal] PROGRAM [WORD...]\n");
		return 2;
	}
	if (journal && !journald_missing().empty()) {
		(void)std::fprintf(stderr, "logged_by: %s\n", journald_missing().c_str());
		return 77;
	}
	sandbox_job job{argv[1 + journal], {argv + 1 + journal, argv + argc}};
	sandbox_result r = journal ? run_with_journald(job) : sandbox_run(job);
	if (!r.skipped.empty()) {
		(void)std::fprintf(
			stderr, "logged_by: no private /dev for the run: %s\n", r.skipped.c_str());
		return 1;
	}
	show(r);
	if (!r.broken.empty()) {
		(void)std::fprintf(stderr, "logged_by: the run went wrong: %s\n", r.broken.c_str());
		return 1;
	}
	if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
		std::perror("logged_by: stdout");
		return 1;
	}
	if (!all_exited_zero(r)) {
		(void)std::fputs("logged_by: a process ended with a status other than 0\n", stderr);
		return 1;
	}
	if (r.records.empty() && r.read_back.empty()) {
		(void)std::fputs("logged_by: nothing reached /dev/log\n", stderr);
		return 1;
	}
	return 0;
}
