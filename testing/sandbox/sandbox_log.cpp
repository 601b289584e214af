// SPDX-License-Identifier: MIT
// Our /dev/log: a datagram socket that receives each sender's credentials,
// so that every record says which process sent it; and a record of the
// runner's own sent to whatever listens there.

#include "sandbox_parts.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace {

sockaddr_un dev_log()
{
	sockaddr_un addr = {};
	addr.sun_family = AF_UNIX;
	std::strcpy(addr.sun_path, "/dev/log");
	return addr;
}

} // namespace

int sandbox_log_socket()
{
	int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
	if (fd < 0)
		return -1;
	sockaddr_un addr = dev_log();
	int on = 1;
	if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
		setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
		(void)close(fd);
		return -1;
	}
	return fd;
}

bool sandbox_log_send(const std::string &text)
{
	int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
	if (fd < 0)
		return false;
	sockaddr_un addr = dev_log();
	ssize_t n = sendto(
		fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
	int saved = errno;
	(void)close(fd);
	errno = saved;
	return n == static_cast<ssize_t>(text.size());
}

bool receive_records(int fd, std::vector<sandbox_record> &records)
{
	for (;;) {
		// Each datagram whole: its size first, then a buffer that holds it.
		ssize_t size = recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
		if (size < 0)
			return true;
		std::string buf(static_cast<std::size_t>(size) + 1, '\0');
		iovec iov = {buf.data(), buf.size()};
		alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
		msghdr msg = {};
		msg.msg_iov = &iov;
		msg.msg_iovlen = 1;
		msg.msg_control = control;
		msg.msg_controllen = sizeof control;
		ssize_t n = recvmsg(fd, &msg, MSG_DONTWAIT);
		if (n < 0)
			return true;
		if ((msg.msg_flags & MSG_TRUNC) != 0 || n > size)
			return false;
		pid_t pid = 0;
		for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
			if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
				ucred cred;
				std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
				pid = cred.pid;
			}
		}
		buf.resize(static_cast<std::size_t>(n));
		records.push_back({std::move(buf), pid});
	}
}

std::string record_body(const std::string &text)
{
	// "<27>" and a 15-character time stamp with its blank.
	std::size_t start = text.find('>');
	return start == std::string::npos ? text : text.substr(std::min(text.size(), start + 17));
}
