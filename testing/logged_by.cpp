// SPDX-License-Identifier: MIT
// Runs a program in a private /dev with our own socket at /dev/log and shows
// what it wrote, how each of its processes ended and what it logged.
// Without the rights for a mount namespace it runs the program as it is.

#include "proc.hpp"
#include "sandbox.hpp"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where a record logged here goes: the log socket, the console, or nowhere.
const char *record_goes()
{
	struct stat st;
	if (stat("/dev/log", &st) == 0 && S_ISSOCK(st.st_mode))
		return "the record went to the system log behind /dev/log; this program cannot "
		       "read it back there";
	if (access("/dev/console", W_OK) == 0)
		return "nothing listens at /dev/log, so the record went to /dev/console";
	return "the record could not be shown and was lost: /dev/log is no socket and "
	       "/dev/console cannot be written here";
}

int run_plainly(char *argv[], const std::string &why)
{
	std::printf("(no private namespace: %s; the program runs as it is)\n", why.c_str());
	(void)std::fflush(stdout);
	proc_result r = proc_run({{argv[1]}});
	(void)std::fputs(r.out.c_str(), stdout);
	(void)std::fputs(r.err.c_str(), stderr);
	std::printf("(exit status: %s)\n(%s)\n", status_text(r.status).c_str(), record_goes());
	return 0;
}

} // namespace

int main(int argc, char *argv[])
{
	if (argc < 2) {
		(void)std::fprintf(stderr, "usage: logged_by PROGRAM [WORD...]\n");
		return 2;
	}
	sandbox_job job{argv[1], {argv + 1, argv + argc}};
	sandbox_result r = sandbox_run(job);
	if (!r.skipped.empty())
		return run_plainly(argv, r.skipped);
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
	if (!r.console.empty())
		std::printf("on the console: %s", r.console.c_str());
	return 0;
}
