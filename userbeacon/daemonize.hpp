// SPDX-License-Identifier: MIT

#ifndef USERBEACON_DAEMONIZE_HPP
#define USERBEACON_DAEMONIZE_HPP

/// The name to go by when the program's own first word gives none.
constexpr const char *daemonize_default_name = "userbeacon";

/// Detaches into a daemon with the system log open under the last part of
/// name; returns in the daemon only. name must stay valid for the rest of
/// the process, and is reported whole on standard error.
void daemonize(const char *name);

#endif
