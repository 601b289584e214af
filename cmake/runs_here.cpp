// SPDX-License-Identifier: MIT
// Built for the target and started here: whether this machine runs the
// target's code itself.
int main()
{
	return 0;
}
