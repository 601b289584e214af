// SPDX-License-Identifier: MIT

#ifndef TESTING_USER_NAMESPACE_HPP
#define TESTING_USER_NAMESPACE_HPP

#include <string>

/// Makes this process root of a new user namespace, as the one user and
/// group it is, together with the namespaces that also names (CLONE_NEWNS,
/// say). Empty when it did; else the step that failed, a colon and errno's
/// text. A process of more than one thread cannot make one.
std::string enter_user_namespace(int also);
/// Writes text to an existing file at once; false when it cannot.
bool write_text(const char *path, const std::string &text);

#endif
