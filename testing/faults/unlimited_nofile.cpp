// SPDX-License-Identifier: MIT
// Preloaded into a program: getrlimit reports no hard limit on open
// descriptors, which the kernel does not let a process set.

#include <dlfcn.h>
#include <sys/resource.h>

extern "C" int getrlimit(__rlimit_resource_t resource, rlimit *limit) noexcept
{
	auto next = reinterpret_cast<int (*)(__rlimit_resource_t, rlimit *)>(
		dlsym(RTLD_NEXT, "getrlimit"));
	int result = next(resource, limit);
	if (result == 0 && resource == RLIMIT_NOFILE)
		limit->rlim_max = RLIM_INFINITY;
	return result;
}
