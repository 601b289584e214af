// SPDX-License-Identifier: MIT
// Faults in the program under test: a preloaded library that fails one of
// its calls.

#include "sandbox_parts.hpp"

#include <cstdlib>

sandbox_job with_preload(sandbox_job job, const std::string &lib)
{
	job.env.push_back("LD_PRELOAD=" + lib);
	// The sanitizer runtime wants to be loaded first; the preloaded
	// library only wraps a call and passes it on. Added to the options the
	// test runs with, which may turn LeakSanitizer off under qemu-user.
	const char *options = std::getenv("ASAN_OPTIONS");
	std::string before =
		options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
	job.env.push_back("ASAN_OPTIONS=" + before + "verify_asan_link_order=0");
	return job;
}
