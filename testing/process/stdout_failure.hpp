// SPDX-License-Identifier: MIT

#ifndef TESTING_STDOUT_FAILURE_HPP
#define TESTING_STDOUT_FAILURE_HPP

#include "proc.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Every program that prints must fail loudly when its stdout fails. A test
// file instantiates StdoutFailure with stdout_failures() for its program.

/// A way to make a program's stdout fail, and the line it must then write.
struct write_case {
	const char *name;
	proc_job job;
	std::string err;
};

/// Stdout on /dev/full, closed, and on a hung-up terminal, for the program at
/// path called name.
std::vector<write_case> stdout_failures(const char *path, const std::string &name);
/// The case's name, for the test's name.
std::string write_case_name(const testing::TestParamInfo<write_case> &info);

class StdoutFailure : public testing::TestWithParam<write_case> {};

#endif
