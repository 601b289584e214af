// SPDX-License-Identifier: MIT

#include "error.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Formats a printf-style message into one stack buffer, may append the text of an error number,
// and writes the result to stderr with a newline. The public routines differ in where that number
// comes from and in whether they return, exit or abort; err_doit does the shared work. Those that
// report errno copy it on entry, since formatting can change it.
constexpr std::size_t line_size = 4096;
// The text stays below this size, so the newline always fits after it.
constexpr std::size_t text_size = line_size - 1;

[[gnu::format(printf, 3, 0)]] static void err_doit(
	int errnoflag, int error, const char *fmt, va_list ap)
{
	char buf[line_size];
	(void)std::vsnprintf(buf, text_size, fmt, ap);
	// Measured afresh because vsnprintf's result counts cut characters too and is negative on
	// failure.
	std::size_t len = std::strlen(buf);
	if (errnoflag)
		(void)std::snprintf(buf + len, text_size - len, ": %s", std::strerror(error));
	len = std::strlen(buf);
	// At most len is 4094, so the terminator lands on the last byte, 4095.
	buf[len] = '\n';
	buf[len + 1] = '\0';
	(void)std::fflush(stdout);
	(void)std::fputs(buf, stderr);
	(void)std::fflush(nullptr);
}

void err_ret(const char *fmt, ...)
{
	int saved = errno;
	va_list ap;
	va_start(ap, fmt);
	err_doit(1, saved, fmt, ap);
	va_end(ap);
}

void err_sys(const char *fmt, ...)
{
	int saved = errno;
	va_list ap;
	va_start(ap, fmt);
	err_doit(1, saved, fmt, ap);
	va_end(ap);
	std::exit(1);
}

void err_cont(int error, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	err_doit(1, error, fmt, ap);
	va_end(ap);
}

void err_exit(int error, const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	err_doit(1, error, fmt, ap);
	va_end(ap);
	std::exit(1);
}

void err_dump(const char *fmt, ...)
{
	int saved = errno;
	va_list ap;
	va_start(ap, fmt);
	err_doit(1, saved, fmt, ap);
	va_end(ap);
	std::abort();
}

void err_msg(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	err_doit(0, 0, fmt, ap);
	va_end(ap);
}

void err_quit(const char *fmt, ...)
{
	va_list ap;
	va_start(ap, fmt);
	err_doit(0, 0, fmt, ap);
	va_end(ap);
	std::exit(1);
}
