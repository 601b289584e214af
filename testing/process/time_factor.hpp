// SPDX-License-Identifier: MIT
// The factor of the tests' time limits (cmake/time_factor.cmake), for the
// waits in the tests and in what they preload.

#ifndef TESTING_TIME_FACTOR_HPP
#define TESTING_TIME_FACTOR_HPP

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

/// How many times its length on a fast machine a time limit of the tests
/// lasts: SMALLTOOLS_TIME_FACTOR, a whole number from 1 to 1000, or 1 where
/// it is unset or empty. Any other value ends the process: a limit other
/// than the one asked for would fail or pass a test for the wrong reason.
inline long time_factor()
{
	const char *text = std::getenv("SMALLTOOLS_TIME_FACTOR");
	if (text == nullptr || *text == '\0')
		return 1;
	char *end = nullptr;
	long factor = std::strtol(text, &end, 10);
	if (*text < '1' || *text > '9' || *end != '\0' || factor > 1000) {
		(void)std::fprintf(stderr,
			"SMALLTOOLS_TIME_FACTOR must be a whole number from 1 to 1000: '%s'\n",
			text);
		std::abort();
	}
	return factor;
}

/// A time limit that lasts fast on a fast machine, times the factor.
inline std::chrono::milliseconds time_limit(std::chrono::milliseconds fast)
{
	return fast * time_factor();
}

/// How a message names a time limit that lasts fast on a fast machine: its
/// length here, in seconds, and the setting that makes it longer.
inline std::string limit_text(std::chrono::milliseconds fast)
{
	char seconds[32];
	(void)std::snprintf(seconds, sizeof seconds, "%.10g",
		static_cast<double>(time_limit(fast).count()) / 1000);
	return std::string(seconds) + " s (SMALLTOOLS_TIME_FACTOR at configure raises it)";
}

#endif
