// SPDX-License-Identifier: MIT
// Faults in the program under test: a preloaded library that fails one of
// its calls.

#include "proc.hpp"
#include "sandbox_parts.hpp"

#include <unistd.h>

namespace {

// The ith link's name in the run's /dev: no space or colon, which the
// loader would split LD_PRELOAD at.
std::string link_name(std::size_t i)
{
	return "preload" + std::to_string(i) + ".so";
}

} // namespace

sandbox_job with_preload(sandbox_job job, const std::string &lib)
{
	job.preload.push_back(absolute_path(lib));
	// The sanitizer runtime wants to be loaded first; the preloaded
	// library only wraps a call and passes it on. Added to the options the
	// test runs with, which may turn LeakSanitizer off under qemu-user.
	job.env.push_back(asan_options_with("verify_asan_link_order=0"));
	return job;
}

bool link_preloads(const sandbox_job &job, const std::string &dir)
{
	for (std::size_t i = 0; i < job.preload.size(); i++)
		if (symlink(job.preload[i].c_str(), (dir + "/" + link_name(i)).c_str()) != 0)
			return false;
	return true;
}

std::string preload_entry(const sandbox_job &job)
{
	std::string entry;
	for (std::size_t i = 0; i < job.preload.size(); i++)
		entry += (i == 0 ? "LD_PRELOAD=/dev/" : ":/dev/") + link_name(i);
	return entry;
}
