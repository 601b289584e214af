// SPDX-License-Identifier: MIT
/* The yardstick: a C program that writes one line and ends. */
#include <stdio.h>

int main(void)
{
	return puts("one line") < 0;
}
