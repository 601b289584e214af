// SPDX-License-Identifier: MIT
// Faults in the program under test: a preloaded library that fails one of
// its calls.

#include "sandbox_parts.hpp"

sandbox_job with_preload(sandbox_job job, const std::string &lib)
{
	job.env.push_back("LD_PRELOAD=" + lib);
	// The sanitizer runtime wants to be loaded first; the preloaded
	// library only wraps a call and passes it on.
	job.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
	return job;
}
