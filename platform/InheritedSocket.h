// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A socket handed over by the systemd socket-activation convention
// (descriptor 3, LISTEN_FDS, LISTEN_PID): from a systemd socket unit,
// systemd-socket-activate, or corvane-launcher, which binds UDP port 69 with
// the one capability the program itself never holds.
#include <optional>

namespace corvane {

inline constexpr int kFirstInheritedFd = 3;

// Returns descriptor 3 when sockets were passed to this very process
// (LISTEN_PID is its pid) and descriptor 3 is a bound datagram socket that
// receives IPv4: an IPv4 one, or a dual-stack IPv6 one on the any-address.
// Every passed descriptor becomes close-on-exec, and LISTEN_PID, LISTEN_FDS
// and LISTEN_FDNAMES leave the environment, so that no child takes them.
// Changes the environment: call it first in main, before any thread starts.
std::optional<int> TakeInheritedDatagramSocket();

}  // namespace corvane
