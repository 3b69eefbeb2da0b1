// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The standard CRC-32 (reflected 0xEDB88320, all bits set in and out), as in
// zlib, Ethernet and PNG.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

std::uint32_t Crc32Update(std::uint32_t crc, const void* data, std::size_t n);  // start and end with 0
inline std::uint32_t Crc32(const void* data, std::size_t n) { return Crc32Update(0, data, n); }

// The firmware checksum as the Upgrade command announces it: the CRC-32 of the
// whole file as a signed 32-bit number. Nothing when the file is not a regular
// file, cannot be opened or fails to read: 0 is a valid checksum too.
std::optional<std::int32_t> FirmwareChecksum(const std::string& path);

}  // namespace corvane
