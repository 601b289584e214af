// SPDX-License-Identifier: MIT

#ifndef TESTING_RAW_SIGNAL_HPP
#define TESTING_RAW_SIGNAL_HPP

/// Sets sig to its default action, or to ignored, with the kernel's own
/// call: the C library's sigaction refuses its two reserved signals (32 and
/// 33), which GNU make's posix_spawn leaves ignored in what it starts.
/// False when the kernel refuses.
bool raw_signal_action(int sig, bool ignored);

#endif
