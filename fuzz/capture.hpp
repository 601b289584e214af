// SPDX-License-Identifier: MIT

#ifndef FUZZ_CAPTURE_HPP
#define FUZZ_CAPTURE_HPP

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

/// What fn writes to stream (stdout or stderr), caught in a memory file.
template <typename Fn>
std::string capture(FILE *stream, Fn fn)
{
	int fd = fileno(stream);
	(void)std::fflush(stream);
	int saved = dup(fd);
	int mem = memfd_create("capture", MFD_CLOEXEC);
	// Without a copy of fd and a memory file nothing can be caught.
	if (saved < 0 || mem < 0)
		std::abort();
	(void)dup2(mem, fd);
	fn();
	(void)std::fflush(stream);
	(void)dup2(saved, fd);
	(void)close(saved);
	std::string text;
	char buf[8192];
	ssize_t n;
	off_t at = 0;
	while ((n = pread(mem, buf, sizeof buf, at)) > 0) {
		text.append(buf, static_cast<std::size_t>(n));
		at += n;
	}
	(void)close(mem);
	return text;
}

#endif
