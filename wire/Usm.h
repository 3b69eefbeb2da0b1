// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's SNMPv3 user table: what its SNMPv3 reply fills, what the SNMPv3
// dialog chooses, and the write-back requests built from both.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "wire/Framing.h"

namespace corvane {

inline constexpr int kUsmUsers = 8;
// What the dialog and the command line let a user enter; the card's own
// texts are kept whole, whatever their length.
inline constexpr std::size_t kMaxUsmName = 8;
inline constexpr std::size_t kMinUsmPassword = 8;
inline constexpr std::size_t kMaxUsmPassword = 16;
// The user index of SetSNMPv3's context form.
inline constexpr int kUsmContextIndex = 8;

enum UsmLevel : int { kNoAuthNoPriv = 0, kAuthNoPriv = 1, kAuthPriv = 2 };
inline constexpr int kUsmLevels = 3;

using UsmKey = std::array<std::uint8_t, 16>;

struct UsmUser {
  std::string userName;
};

struct UsmTable {
  std::string engineId;  // as received; the key localisation uses it whole
  // Two bits per user: user k at bits 2k and 2k + 1.
  std::int32_t securityLevels = 0;
  std::string contextName;
  std::array<UsmUser, kUsmUsers> users;

  // What the dialog chose for the write-back.
  int editedUser = 0;   // 0 to 7
  int editedLevel = 0;  // 0 to 2, the level the user form sends
  UsmKey authKey{};
  UsmKey privKey{};
  bool usmResetRequested = false;
  bool contextUpdateRequested = false;
};

// User k's level, 0 to 3.
int UserLevel(std::int32_t securityLevels, int user);
std::int32_t WithUserLevel(std::int32_t securityLevels, int user, int level);
// "noAuth, noPriv", "Auth, noPriv", "Auth, Priv"; the level the card is not
// expected to report reads "Unknown (3)".
std::string LevelText(int level);
inline constexpr const char* kLevelTexts[kUsmLevels] = {"noAuth, noPriv", "Auth, noPriv", "Auth, Priv"};

// Fields 1 to 11 of an SNMPv3 reply, and field 12 (the context name) when a
// tab follows it. A reply that lacks one of fields 1 to 11, or whose level
// bytes are not numbers 0 to 255, is dropped: false, the table unchanged.
bool ParseUsmReply(FieldReader fields, UsmTable& table);

// After a request's four row values: SetSNMPv3's context form (8, the
// context name, 0) or its user form (the user index, its name, the level,
// then the two keys as raw bytes, each followed by a tab).
void AppendUsmContext(RequestBuilder& request, const UsmTable& table);
void AppendUsmUser(RequestBuilder& request, const UsmTable& table);

}  // namespace corvane
