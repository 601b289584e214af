// SPDX-License-Identifier: MIT
// A daemonize that detaches wrongly, linked with userbeacon's main in place
// of the real one: a stand-in that logs userbeacon's record under its name,
// for the started_by rows to fail with. FORKS 0: the process started logs;
// 1: it forks once and its child logs, having called setsid first when
// SETSID is 1, so that it leads its session.

#include "daemonize.hpp"

#include <cstdlib>
#include <syslog.h>
#include <unistd.h>

void daemonize(const char *)
{
	if (FORKS != 0 && fork() != 0)
		std::exit(0);
	if (SETSID != 0)
		(void)setsid();
	openlog(daemonize_default_name, LOG_CONS, LOG_DAEMON);
}
