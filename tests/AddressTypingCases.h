// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys typed into an IPv4 address field and the text it must then hold: one
// table for both backends (the headless field in WindowLayerTest, the Qt
// field in QtBackendTest), so that they cannot drift apart. Keys: digits,
// '.', ' ' and '\b' (Backspace).
#include <array>
#include <cstdint>

namespace corvane::test {

struct AddressTypingCase {
  const char* what;
  std::array<std::uint8_t, 4> start;  // what the field opens with
  bool tabIn;                         // the user tabs into it first (its first octet selected)
  const char* keys;
  const char* shown;                  // the four octets' texts, joined by dots
};

inline constexpr AddressTypingCase kAddressTypingCases[] = {
    {"a field that opens on 0.0.0.0 takes an address as typed", {0, 0, 0, 0}, false, "192.168.1.20", "192.168.1.20"},
    {"an address retyped over the selected one", {198, 18, 0, 10}, true, "198.18.0.14", "198.18.0.14"},
    {"a mask retyped", {255, 255, 255, 0}, true, "255.255.255.0", "255.255.255.0"},
    {"a mask into a fresh field", {0, 0, 0, 0}, false, "255.255.255.0", "255.255.255.0"},
    {"a dot moves on where no automatic move came first", {0, 0, 0, 0}, false, "10.1.100.7", "10.1.100.7"},
    {"a space moves on as a dot does", {0, 0, 0, 0}, false, "10 0 0 1", "10.0.0.1"},
    {"a digit that makes more than 255 is refused", {0, 0, 0, 0}, false, "256.1", "25.1.0.0"},
    {"300 is refused at its last digit", {0, 0, 0, 0}, false, "300", "30.0.0.0"},
    {"a dot in the last octet goes nowhere", {0, 0, 0, 0}, false, "1.2.3.4.5", "1.2.3.45"},
    {"Backspace at an octet's start goes back", {0, 0, 0, 0}, false, "192.168\b\b\b9.1", "192.169.1.0"},
    {"Backspace clears a selected octet: blank, not 0", {198, 18, 0, 10}, true, "\b", ".18.0.10"},
    {"leading zeros stay as typed", {0, 0, 0, 0}, false, "010.000.000.001", "010.000.000.001"},
};

}  // namespace corvane::test
