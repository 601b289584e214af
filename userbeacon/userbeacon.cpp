#include "daemonize.hpp"

#include <syslog.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
	// An empty argument vector has no first word to name the log by.
	const char *name = argc > 0 && argv[0] != nullptr ? argv[0] : "userbeacon";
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
