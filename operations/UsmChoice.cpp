// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/UsmChoice.h"

#include "wire/LocalizedKey.h"

namespace corvane {

// Each function copies the caller's table, sets one kind of edit on the copy and returns it,
// leaving the original as it was. ChooseUser tests the name, then the selections, then the
// passwords, and derives keys only when all of them pass. The two request flags never leave here
// both set: the user forms clear both, while the context and reset forms set one and clear the
// other.
std::variant<UsmTable, Refusal, NothingToWrite> ChooseUser(const UsmTable& table, const UsmUserEntry& entry) {
  if (entry.name.empty()) return NothingToWrite{};
  const int user = entry.index, level = entry.level;
  // Refuses -1, a list without a selection, and keeps the index into users below within bounds.
  if (user < 0 || user >= kUsmUsers || level < 0 || level >= kUsmLevels)
    return Refusal{kChooseIndexAndLevel, "Warning", NoticeIcon::Warning, {}};
  // A password the level does not use is dropped here, so text left in its field causes no
  // refusal.
  const std::string auth = level >= kAuthNoPriv ? entry.authPassword : std::string();
  if (level >= kAuthNoPriv && auth.size() < kMinUsmPassword)
    return Refusal{kAuthPasswordTooShort, "Error", NoticeIcon::Warning, {}};
  const std::string priv = level >= kAuthPriv ? entry.privPassword : std::string();
  if (level >= kAuthPriv && priv.size() < kMinUsmPassword)
    return Refusal{kPrivPasswordTooShort, "Error", NoticeIcon::Warning, {}};
  UsmTable t = table;
  t.editedUser = user;
  t.editedLevel = level;
  t.users[std::size_t(user)].userName = entry.name;
  t.securityLevels = WithUserLevel(t.securityLevels, user, level);
  // A key the level does not use goes out as zeros, never as an earlier secret.
  t.authKey = level >= kAuthNoPriv ? passwordToLocalizedKey(auth, t.engineId) : UsmKey{};
  // Localised with the table's engine ID, so the key fits only that engine.
  t.privKey = level >= kAuthPriv ? passwordToLocalizedKey(priv, t.engineId) : UsmKey{};
  t.usmResetRequested = t.contextUpdateRequested = false;
  return t;
}

UsmTable ChooseRemoval(const UsmTable& table, int user) {
  UsmTable t = table;
  t.editedUser = user;
  t.editedLevel = kNoAuthNoPriv;
  t.users[std::size_t(user)].userName.clear();
  t.securityLevels = WithUserLevel(t.securityLevels, user, kNoAuthNoPriv);
  t.authKey = UsmKey{};
  t.privKey = UsmKey{};
  t.usmResetRequested = t.contextUpdateRequested = false;
  return t;
}

UsmTable ChooseContext(const UsmTable& table, const std::string& contextName) {
  UsmTable t = table;
  t.contextName = contextName;
  t.contextUpdateRequested = true;
  t.usmResetRequested = false;
  return t;
}

UsmTable ChooseReset(const UsmTable& table) {
  UsmTable t = table;
  t.usmResetRequested = true;
  t.contextUpdateRequested = false;
  return t;
}

}  // namespace corvane
