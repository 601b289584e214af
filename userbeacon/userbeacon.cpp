// SPDX-License-Identifier: MIT

#include "daemonize.hpp"

#include <syslog.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	// With no first word, or an empty one (what exec makes of an empty
	// argument vector), there is no name to log by.
	const char *name = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0'
		? argv[0]
		: daemonize_default_name;
	daemonize(name);
	// One thread, one call: getlogin's static buffer is safe here.
	// cppcheck-suppress getloginCalled
	const char *login = getlogin();
	if (login != nullptr)
		syslog(LOG_ERR, "User: %s", login);
	else
		syslog(LOG_ERR, "We are a daemon, no logged user");
	return 0;
}
