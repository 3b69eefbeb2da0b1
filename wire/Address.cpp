// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Address.h"

#include <arpa/inet.h>

#include <cstdio>

#include "platform/UdpSocket.h"

namespace corvane {

std::string FormatIPv4(const IPv4Bytes& b) { return IPv4ToText(ToHostOrder(b)); }

std::string FormatIPv4Padded(const IPv4Bytes& b) {
  // Holds the 15 characters of the padded form and the terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%03d.%03d.%03d.%03d", b[0], b[1], b[2], b[3]);
  return buf;
}

namespace {
// atoi's reading: leading blanks, one sign, digits up to the first non-digit.
int ReadNumber(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  unsigned v = 0;  // wraps like the low bits of a C int
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10u + unsigned(s[i++] - '0');
  return int(neg ? 0u - v : v);
}
}  // namespace

bool ParseIPv4(std::string_view text, IPv4Bytes& out) {
  std::string_view rest = text;
  for (int pos = 0; pos < 4; ++pos) {
    const auto dot = rest.find('.');
    if (pos < 3) {
      if (dot == std::string_view::npos) return false;
      // The cast keeps the low 8 bits: "300" stores 44, "-1" stores 255, and an empty piece stores
      // 0.
      out[pos] = std::uint8_t(ReadNumber(rest.substr(0, dot)));
      rest = rest.substr(dot + 1);
    } else {
      out[pos] = std::uint8_t(ReadNumber(rest.substr(0, dot)));
    }
  }
  return true;
}

std::optional<IPv4Bytes> ParseDottedQuad(std::string_view text) {
  IPv4Bytes out{};
  for (int part = 0; part < 4; ++part) {
    const auto dot = text.find('.');
    // A dot must follow each of the first three parts and none may follow the fourth.
    if ((dot == std::string_view::npos) != (part == 3)) return std::nullopt;
    const std::string_view piece = text.substr(0, dot);
    // Three digits at most also keep v at 999 or less, so it cannot overflow.
    if (piece.empty() || piece.size() > 3) return std::nullopt;
    int v = 0;
    for (char c : piece) {
      if (c < '0' || c > '9') return std::nullopt;
      v = v * 10 + (c - '0');
    }
    if (v > 255) return std::nullopt;
    out[std::size_t(part)] = std::uint8_t(v);
    if (dot != std::string_view::npos) text = text.substr(dot + 1);
  }
  return out;
}

std::uint32_t ToHostOrder(const IPv4Bytes& b) {
  return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
}

IPv4Bytes FromHostOrder(std::uint32_t ip) {
  return {std::uint8_t(ip >> 24), std::uint8_t(ip >> 16), std::uint8_t(ip >> 8), std::uint8_t(ip)};
}

bool FormatIPv6(const std::array<std::uint8_t, 16>& bytes, std::string& out) {
  char buf[INET6_ADDRSTRLEN];
  if (!::inet_ntop(AF_INET6, bytes.data(), buf, sizeof buf)) return false;
  out = buf;
  return true;
}

bool ParseIPv6(const std::string& text, std::array<std::uint8_t, 16>& out) {
  std::array<std::uint8_t, 16> tmp{};
  if (::inet_pton(AF_INET6, text.c_str(), tmp.data()) != 1) return false;
  out = tmp;
  return true;
}

bool InClassfulNetwork(const IPv4Bytes& card, const IPv4Bytes& local) {
  const int s = local[0];
  if (s < 128) return card[0] == local[0];
  if (s < 192) return card[0] == local[0] && card[1] == local[1];
  if (s < 224) return card[0] == local[0] && card[1] == local[1] && card[2] == local[2];
  // From 224 up there are no host networks, so even equal addresses do not match.
  return false;
}

std::optional<std::string> MacKey(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  const char separator = text[2];
  if (separator != ':' && separator != '-') return std::nullopt;
  std::string key;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i % 3 == 2) {
      if (c != separator) return std::nullopt;
      continue;
    }
    if (c >= '0' && c <= '9') key += c;
    else if (c >= 'a' && c <= 'f') key += c;
    else if (c >= 'A' && c <= 'F') key += char(c - 'A' + 'a');
    else return std::nullopt;
  }
  return key;
}

}  // namespace corvane
