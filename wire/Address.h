// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Address texts shared by every exchange.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

using IPv4Bytes = std::array<std::uint8_t, 4>;

std::string FormatIPv4(const IPv4Bytes& b);  // "%d.%d.%d.%d"
std::string FormatIPv4Padded(const IPv4Bytes& b);  // "%03d.%03d.%03d.%03d"
// Reads four dot-separated decimal pieces, each kept modulo 256. A fourth dot
// and what follows are ignored; fewer than three dots fail (bytes already read
// stay written).
bool ParseIPv4(std::string_view text, IPv4Bytes& out);
// The strict reading for texts a person gives (arguments, files): exactly
// four dot-separated decimal numbers of 1 to 3 digits, each 0 to 255.
std::optional<IPv4Bytes> ParseDottedQuad(std::string_view text);
std::uint32_t ToHostOrder(const IPv4Bytes& b);
IPv4Bytes FromHostOrder(std::uint32_t ip);

bool FormatIPv6(const std::array<std::uint8_t, 16>& bytes, std::string& out);
// Leaves out untouched on failure.
bool ParseIPv6(const std::string& text, std::array<std::uint8_t, 16>& out);

// The classful rule: does the card lie in the PC's classful network?
bool InClassfulNetwork(const IPv4Bytes& card, const IPv4Bytes& local);

// A MAC address as a person writes one: six pairs of hex digits, each pair
// apart by ":" or "-" (one of them throughout). Its twelve digits in small
// letters, the key by which two writings of one MAC compare; nothing for
// another text.
std::optional<std::string> MacKey(std::string_view text);

}  // namespace corvane
