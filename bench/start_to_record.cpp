// SPDX-License-Identifier: MIT
// Starts a program with a hard limit on descriptors and ends once the first
// record it logs reaches /dev/log and its processes are gone: one timed run
// of a program that detaches and logs. Binds /dev/log, so it is meant for a
// private /dev (bench/processes.sh makes one).

#include "sandbox.hpp"

#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	if (argc < 3) {
		(void)std::fputs("usage: start_to_record HARD_LIMIT PROGRAM [WORD...]\n", stderr);
		return 2;
	}
	(void)unlink("/dev/log");
	int log = sandbox_log_socket();
	if (log < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
		std::perror("start_to_record: /dev/log");
		return 1;
	}
	rlimit limit = {1024, std::strtoul(argv[1], nullptr, 10)};
	if (fork() == 0) {
		(void)setrlimit(RLIMIT_NOFILE, &limit);
		(void)execv(argv[2], argv + 2);
		_exit(127);
	}
	pollfd p = {log, POLLIN, 0};
	char record[2048];
	bool logged = poll(&p, 1, 10000) == 1 && recv(log, record, sizeof record, 0) > 0;
	while (wait(nullptr) > 0) {
	}
	return logged ? 0 : 1;
}
