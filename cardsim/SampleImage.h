// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A firmware image to try upgrades with when no real one is at hand: what
// the program's image reader (wire/FirmwareImage.h) takes for a correct
// upgrade file of that product and version.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::sim {

inline constexpr std::size_t kSampleImageSize = 64 * 1024;
inline constexpr std::size_t kSampleImageMostSize = 64u << 20;

// The header layout: the product at byte 14 (up to 16 characters), the
// version from byte 30 ended by a NUL within the first 48 bytes (up to 17
// characters), then a fixed pseudo-random filling up to size bytes, the same
// for the same arguments. Both texts are 1 or more characters from space to
// "y", as the reader wants them. Nothing, with error, for texts or a size
// it cannot take.
std::optional<std::vector<std::uint8_t>> SampleImage(const std::string& product, const std::string& version,
                                                     std::size_t size, std::string& error);

}  // namespace corvane::sim
