// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The datagram transform: crypt(3)'s radix-64 alphabet, least significant six
// bits first, no padding.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr char kRadix64Alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// 4 * ((n + 2) / 3) characters for n bytes: the last group is completed with
// zero bits, so it always ends on a whole group of four.
std::string Radix64Encode(std::string_view bytes);

// Writes 3 * (m / 4) bytes and returns that count; 0 when m is not a multiple
// of 4 or a character is outside the alphabet (groups before it are written).
std::size_t Radix64Decode(const char* text, std::size_t m, std::uint8_t* output);

}  // namespace corvane
