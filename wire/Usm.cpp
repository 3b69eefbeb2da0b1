// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Usm.h"

namespace corvane {

namespace {

bool ReadByte(std::string_view text, std::int32_t& value) {
  // Three digits at most keep the sum below 1000, so it cannot overflow before the range test.
  if (text.empty() || text.size() > 3) return false;
  std::int32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  value = v;
  return true;
}

}  // namespace

int UserLevel(std::int32_t securityLevels, int user) { return (securityLevels >> (2 * user)) & 3; }

std::int32_t WithUserLevel(std::int32_t securityLevels, int user, int level) {
  const std::int32_t mask = std::int32_t(3) << (2 * user);
  // Masking the level keeps neighbouring users intact: 5 would be stored as 1.
  return (securityLevels & ~mask) | ((std::int32_t(level) & 3) << (2 * user));
}

std::string LevelText(int level) {
  if (level >= 0 && level < kUsmLevels) return kLevelTexts[level];
  return "Unknown (" + std::to_string(level) + ")";
}

bool ParseUsmReply(FieldReader fields, UsmTable& table) {
  std::string_view engineId, low, high, names[kUsmUsers];
  std::int32_t lowByte = 0, highByte = 0;
  if (!fields.Next(engineId) || !fields.Next(low) || !fields.Next(high)) return false;
  if (!ReadByte(low, lowByte) || !ReadByte(high, highByte)) return false;
  // Every required field is read before the table is touched, so a short reply changes nothing.
  for (auto& name : names)
    if (!fields.Next(name)) return false;
  table.engineId = engineId;
  // Users 0 to 3 sit in the low byte, 4 to 7 in the high: bytes 6 and 1 give 262, so user 0 has
  // level 2, users 1 and 4 level 1.
  table.securityLevels = lowByte + 256 * highByte;
  for (int k = 0; k < kUsmUsers; ++k) table.users[std::size_t(k)].userName = names[k];
  // Without this field the earlier context name stays.
  if (std::string_view context; fields.Next(context)) table.contextName = context;
  return true;
}

void AppendUsmContext(RequestBuilder& request, const UsmTable& table) {
  request.Field(long(kUsmContextIndex)).Field(table.contextName).Field(0L);
}

void AppendUsmUser(RequestBuilder& request, const UsmTable& table) {
  static constexpr std::uint8_t kTab = '\t';
  request.Field(long(table.editedUser))
      .Field(table.users[std::size_t(table.editedUser)].userName)
      .Field(long(table.editedLevel));
  // Raw key bytes: zero and tab bytes are data here, never an end.
  request.Bytes(table.authKey.data(), table.authKey.size()).Bytes(&kTab, 1);
  request.Bytes(table.privKey.data(), table.privKey.size()).Bytes(&kTab, 1);
}

}  // namespace corvane
