// SPDX-License-Identifier: MIT

// A run's mounts reach no mount namespace but its own, whatever bed it is
// started in: the namespace around it holds the same mounts after the run
// as before. Each bed but the test's own is made in a child of the test, in
// a mount namespace of its own (inside a user namespace when not root) cut
// off from ours, whose mounts are then shared, as systemd leaves a
// machine's: a mount that a run let out shows there, and goes with it.

#include "mount_propagation.hpp"
#include "proc.hpp"
#include "sandbox.hpp"
#include "temp_folder.hpp"
#include "user_namespace.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct bed_case {
	const char *name;
	bool own_namespace; ///< false: the namespace the test was started in
	int chroots;        ///< chroots entered one inside another
};

/// A bed to make: its case and a folder of the test's to make it in.
struct bed {
	bed_case c;
	std::string folder;
};

std::string failed(const std::string &step)
{
	return step + ": " + std::strerror(errno);
}

// A mount namespace of our own, its mounts first cut off from ours, then
// shared among it and every namespace copied from it.
std::string shared_namespace()
{
	std::string why = geteuid() == 0
		? (unshare(CLONE_NEWNS) == 0 ? "" : failed("unshare(CLONE_NEWNS)"))
		: enter_user_namespace(CLONE_NEWNS);
	if (why.empty())
		why = propagate_every_mount(MS_PRIVATE);
	return why.empty() ? propagate_every_mount(MS_SHARED) : why;
}

// Puts the entry name of our root, where we stand, into the folder dir: a
// folder bound with what is mounted below it, a link copied; anything else
// is left out. The names are relative: qemu-user's -L would take "/" and
// the paths under it that its folder of libraries holds to that folder.
bool put_entry(const char *name, const std::string &dir)
{
	std::string to = dir + "/" + name;
	struct stat st;
	if (lstat(name, &st) != 0)
		return false;
	if (S_ISDIR(st.st_mode))
		return mkdir(to.c_str(), 0755) == 0 &&
			mount(name, to.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
	if (!S_ISLNK(st.st_mode))
		return true;
	char target[4096];
	ssize_t n = readlink(name, target, sizeof target - 1);
	return n >= 0 &&
		symlink(std::string(target, static_cast<std::size_t>(n)).c_str(), to.c_str()) == 0;
}

// Enters a chroot whose root is dir, a new plain folder (no mount point)
// holding what our root holds.
std::string enter_chroot(const std::string &dir)
{
	if (mkdir(dir.c_str(), 0755) != 0)
		return failed("making " + dir);
	DIR *root = chdir("/") == 0 ? opendir(".") : nullptr;
	if (root == nullptr)
		return failed("reading /");
	std::string why;
	errno = 0;
	for (dirent *e; why.empty() && (e = readdir(root)) != nullptr; errno = 0)
		if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
			!put_entry(e->d_name, dir))
			why = failed(std::string("putting /") + e->d_name + " into " + dir);
	// readdir gives none both at the end and where it failed.
	if (why.empty() && errno != 0)
		why = failed("reading /");
	(void)closedir(root);
	if (why.empty() && (chdir(dir.c_str()) != 0 || chroot(".") != 0 || chdir("/") != 0))
		why = failed("chroot " + dir);
	return why;
}

// Makes the bed b, but for its chroots, and opens the mount table of its
// namespace at mounts: read through a descriptor opened before the chroots,
// it still shows every mount of the namespace, and not only those inside.
// The chroots' folders lie on a tmpfs of the bed, which goes with it.
std::string make_bed(const bed &b, int &mounts)
{
	std::string why = b.c.own_namespace ? shared_namespace() : "";
	if (why.empty() && b.c.chroots > 0 &&
		mount("tmpfs", b.folder.c_str(), "tmpfs", 0, "mode=0755") != 0)
		why = failed("mounting a tmpfs on " + b.folder);
	if (why.empty()) {
		mounts = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
		if (mounts < 0)
			why = failed("opening /proc/self/mountinfo");
	}
	for (int i = 0; why.empty() && i < b.c.chroots; i++)
		why = enter_chroot(b.folder + "/" + std::to_string(i));
	return why;
}

// The whole content of the file fd, read from its start into text.
bool read_again(int fd, std::string &text)
{
	text.clear();
	char buf[4096];
	ssize_t n = 0;
	if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0)
		return false;
	while ((n = read(fd, buf, sizeof buf)) > 0)
		text.append(buf, static_cast<std::size_t>(n));
	return n == 0;
}

// In a child: makes the bed and starts a run in it. Prints the run's
// output (or what broke), the bed's mount table before the run and after
// it, each ended by a NUL; prints the reason and exits 77 where the probe
// refused the run there, and exits 1 where the bed could not be made or
// its mount table read.
int run_in_bed(void *arg)
{
	const bed &b = *static_cast<const bed *>(arg);
	int mounts = -1;
	std::string why = make_bed(b, mounts), before, after;
	if (why.empty() && !read_again(mounts, before))
		why = failed("reading the mount table before the run");
	sandbox_result r;
	if (why.empty())
		r = sandbox_run({"/bin/sh", {"sh", "-c", "id -u"}});
	if (why.empty() && !read_again(mounts, after))
		why = failed("reading the mount table after the run");
	if (!why.empty()) {
		(void)std::fputs(why.c_str(), stdout);
		return 1;
	}
	if (!r.skipped.empty()) {
		(void)std::fputs(r.skipped.c_str(), stdout);
		return 77;
	}
	std::string report = (r.broken.empty() ? r.out : "the sandbox: " + r.broken) + '\0' +
		before + '\0' + after + '\0';
	(void)std::fwrite(report.data(), 1, report.size(), stdout);
	return 0;
}

// The NUL-ended parts of text.
std::vector<std::string> parts(const std::string &text)
{
	std::vector<std::string> words;
	for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos;
		at = end + 1)
		words.push_back(text.substr(at, end - at));
	return words;
}

// The lines of text that are not lines of other.
std::string lines_not_in(const std::string &text, const std::string &other)
{
	std::string missing;
	for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos;
		at = end + 1) {
		std::string line = text.substr(at, end - at + 1);
		if (("\n" + other).find("\n" + line) == std::string::npos)
			missing += line;
	}
	return missing;
}

class SandboxBeds : public testing::TestWithParam<bed_case> {};

TEST_P(SandboxBeds, LeaveTheMountsAroundTheRunAsTheyWere)
{
	std::string refused = sandbox_refused();
	if (!refused.empty())
		GTEST_SKIP() << refused;
	bed b{GetParam(), temp_folder("sandbox-bed")};
	ASSERT_NE(b.folder, "") << std::strerror(errno);
	proc_result r = proc_call(run_in_bed, &b);
	// The bed's mounts ended with its namespace: the folder is empty here.
	EXPECT_EQ(rmdir(b.folder.c_str()), 0) << std::strerror(errno);
	if (status_text(r.status) == "exit 77")
		GTEST_SKIP() << r.out;
	ASSERT_EQ(status_text(r.status), "exit 0") << r.out << r.err;
	std::vector<std::string> got = parts(r.out);
	ASSERT_EQ(got.size(), 3u) << r.out;
	EXPECT_EQ(got[0], "0\n");
	EXPECT_NE(got[1], "");
	// The bed of its own is shared by the same propagate_every_mount that
	// the run makes private with: were it not shared, no leak could show.
	if (GetParam().own_namespace) {
		EXPECT_NE(got[1].find(" shared:"), std::string::npos)
			<< "the bed's mounts are not shared";
	}
	EXPECT_EQ(lines_not_in(got[2], got[1]), "") << "mounted around the run by it";
	EXPECT_EQ(lines_not_in(got[1], got[2]), "") << "gone or changed around the run";
}

INSTANTIATE_TEST_SUITE_P(Beds, SandboxBeds,
	testing::Values(bed_case{"as_started", false, 0}, bed_case{"shared", true, 0},
		bed_case{"chroot_in_shared", true, 1}, bed_case{"chroot_in_chroot", true, 2}),
	[](const testing::TestParamInfo<bed_case> &p) { return p.param.name; });

} // namespace
