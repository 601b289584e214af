// SPDX-License-Identifier: MIT

#ifndef USERBEACON_ERROR_HPP
#define USERBEACON_ERROR_HPP

// Each routine formats a message like printf, may add ": " and the text of an
// error number, and writes it as one line to standard error.

/// Reports with the text of errno and returns.
[[gnu::format(printf, 1, 2)]] void err_ret(const char *fmt, ...);
/// Reports with the text of errno and exits with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void err_sys(const char *fmt, ...);
/// Reports with the text of error and returns.
[[gnu::format(printf, 2, 3)]] void err_cont(int error, const char *fmt, ...);
/// Reports with the text of error and exits with status 1.
[[noreturn, gnu::format(printf, 2, 3)]] void err_exit(int error, const char *fmt, ...);
/// Reports with the text of errno and aborts.
[[noreturn, gnu::format(printf, 1, 2)]] void err_dump(const char *fmt, ...);
/// Reports the message alone and returns.
[[gnu::format(printf, 1, 2)]] void err_msg(const char *fmt, ...);
/// Reports the message alone and exits with status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void err_quit(const char *fmt, ...);

#endif
