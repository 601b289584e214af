// SPDX-License-Identifier: MIT
// A result as length-prefixed decimal text, to pass it from the runner up
// to the test: the same bytes whatever the word size or byte order.

#include "sandbox_parts.hpp"

namespace {

// The length goes first, so s may itself hold colons, newlines or null bytes: "a:b" becomes
// "3:a:b".
void put(std::string &wire, const std::string &s)
{
	wire += std::to_string(s.size()) + ":" + s;
}

// A number travels as a string of its digits: -1 becomes "2:-1".
void put(std::string &wire, long n)
{
	put(wire, std::to_string(n));
}

// Returns the field at pos and moves pos past it: "3:abc1:7" read at 0 gives "abc" and leaves pos
// at 5.
std::string take(const std::string &wire, std::size_t &pos)
{
	std::size_t colon = wire.find(':', pos);
	if (colon == std::string::npos) {
		pos = wire.size();
		return "";
	}
	std::size_t len = std::stoul(wire.substr(pos, colon - pos));
	// In a cut text this can pass the end; substr then returns what is there, and the next take
	// finds no colon.
	pos = colon + 1 + len;
	return wire.substr(colon + 1, len);
}

// A missing number reads as -1, so an empty text decodes to status -1, not to a clean exit's 0.
long take_long(const std::string &wire, std::size_t &pos)
{
	std::string s = take(wire, pos);
	return s.empty() ? -1 : std::stol(s);
}

} // namespace

// Fields carry no names: decode must take them in exactly this order.
std::string encode(const sandbox_result &r)
{
	std::string w;
	put(w, r.skipped);
	put(w, r.broken);
	put(w, r.out);
	put(w, r.err);
	put(w, r.status);
	put(w, static_cast<long>(r.others.size()));
	for (const sandbox_exit &e : r.others) {
		put(w, e.pid);
		put(w, e.status);
	}
	put(w, static_cast<long>(r.records.size()));
	for (const sandbox_record &rec : r.records) {
		put(w, rec.text);
		put(w, rec.pid);
	}
	put(w, r.console);
	put(w, r.read_back);
	put(w, static_cast<long>(r.closed_fds.size()));
	for (int fd : r.closed_fds)
		put(w, fd);
	put(w, r.loginuid);
	return w;
}

sandbox_result decode(const std::string &wire)
{
	sandbox_result r;
	std::size_t pos = 0;
	r.skipped = take(wire, pos);
	r.broken = take(wire, pos);
	r.out = take(wire, pos);
	r.err = take(wire, pos);
	r.status = static_cast<int>(take_long(wire, pos));
	// A missing count is -1, which skips the loop.
	for (long n = take_long(wire, pos); n > 0; n--) {
		pid_t pid = static_cast<pid_t>(take_long(wire, pos));
		r.others.push_back({pid, static_cast<int>(take_long(wire, pos))});
	}
	for (long n = take_long(wire, pos); n > 0; n--) {
		std::string text = take(wire, pos);
		r.records.push_back({text, static_cast<pid_t>(take_long(wire, pos))});
	}
	r.console = take(wire, pos);
	r.read_back = take(wire, pos);
	for (long n = take_long(wire, pos); n > 0; n--)
		r.closed_fds.push_back(static_cast<int>(take_long(wire, pos)));
	r.loginuid = take(wire, pos);
	return r;
}
