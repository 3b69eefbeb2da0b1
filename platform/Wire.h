// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Wire constants shared by the device protocol and the TFTP server.
#include <cstddef>
#include <cstdint>

namespace corvane {

// The card's device-protocol port: requests go there, and so do the TFTP
// server's refusals.
inline constexpr std::uint16_t kDevicePort = 3456;
// The PC's TFTP server, from which the cards fetch files.
inline constexpr std::uint16_t kTftpPort = 69;
// Data bytes per TFTP DATA packet; a shorter one ends the file.
inline constexpr std::size_t kTftpBlock = 512;

}  // namespace corvane
