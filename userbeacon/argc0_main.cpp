// SPDX-License-Identifier: MIT
// Test program: runs userbeacon's entry with an empty argument vector, which
// the kernel no longer lets exec pass.

int userbeacon_main(int argc, char *argv[]);

int main()
{
	char *none[] = {nullptr};
	return userbeacon_main(0, none);
}
