// SPDX-License-Identifier: MIT

#ifndef USERBEACON_DAEMONIZE_HPP
#define USERBEACON_DAEMONIZE_HPP

/// Detaches into a daemon with the system log open under name; returns in the
/// daemon only. name must stay valid for the rest of the process.
void daemonize(const char *name);

#endif
