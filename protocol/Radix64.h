#pragma once
// The datagram transform: crypt(3)'s radix-64 alphabet, least significant six
// bits first, no padding.
#include <cstddef>
#include <cstdint>

namespace corvane {

inline constexpr char kRadix64Alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

// Writes 4 * ((n + 2) / 3) characters and returns that count. The input must
// have room for two bytes beyond n: the last group is completed with zeros there.
std::size_t Radix64Encode(std::uint8_t* input, std::size_t n, char* output);

// Writes 3 * (m / 4) bytes and returns that count; 0 when m is not a multiple
// of 4 or a character is outside the alphabet (groups before it are written).
std::size_t Radix64Decode(const char* text, std::size_t m, std::uint8_t* output);

}  // namespace corvane
