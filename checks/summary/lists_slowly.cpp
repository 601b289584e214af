// SPDX-License-Identifier: MIT
// A test program that lists no test before the build's time limit ends it.

#include <unistd.h>

int main()
{
	(void)sleep(60);
	return 0;
}
