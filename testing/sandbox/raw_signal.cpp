// SPDX-License-Identifier: MIT

#include "raw_signal.hpp"

#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

bool raw_signal_action(int sig, bool ignored)
{
	// The kernel's struct sigaction begins with the handler on every
	// architecture we build for; no flags, no restorer and an empty mask
	// are zeros, whatever the layout of the rest.
	alignas(void *) unsigned char action[64] = {};
	auto *handler = reinterpret_cast<void (**)(int)>(action);
	*handler = ignored ? SIG_IGN : SIG_DFL;
	constexpr long mask_bytes = 64 / 8; // the kernel's signal set: 64 signals
	return syscall(SYS_rt_sigaction, sig, action, nullptr, mask_bytes) == 0;
}
