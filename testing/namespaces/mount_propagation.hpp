// SPDX-License-Identifier: MIT

#ifndef TESTING_MOUNT_PROPAGATION_HPP
#define TESTING_MOUNT_PROPAGATION_HPP

#include <string>

/// Gives every mount of our mount namespace the propagation type
/// (MS_PRIVATE, MS_SHARED), set from the namespace's real root, and leaves
/// us at our own root and working directory again: in a chroot, / may be
/// no mount point. Empty when it did; else the step that failed, a colon
/// and errno's text.
std::string propagate_every_mount(unsigned long type);

#endif
