// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the SNMPv3 dialog lets a user choose for a card's user table, and the
// checks its Submit Key makes, with its messages: the dialog calls these on
// its entries, the command line on its arguments before anything is sent.
// The keys are localised here from the passwords, which go no further.
#include <string>
#include <variant>

#include "operations/Refusal.h"
#include "wire/Usm.h"

namespace corvane {

inline constexpr const char* kAuthPasswordTooShort = "The length of Auth Password of should >=8 bytes.";
inline constexpr const char* kPrivPasswordTooShort = "The length of Priv Password of should >=8 bytes.";
inline constexpr const char* kChooseIndexAndLevel = "Please choose an index and a security level.";

// Submit Key's entries: the index and level lists' selections (-1: none).
struct UsmUserEntry {
  int index = -1;  // 0 to 7
  std::string name;
  int level = -1;  // 0 to 2
  std::string authPassword, privPassword;
};

// Nothing to write: Submit Key with an empty user name closes the dialog
// unconfirmed.
struct NothingToWrite {};

// The table with the user's name, level and keys set for SetSNMPv3's user
// form; a refusal; or nothing to write.
std::variant<UsmTable, Refusal, NothingToWrite> ChooseUser(const UsmTable& table, const UsmUserEntry& entry);
// The table set for SetSNMPv3's user form that removes user `user` (0 to
// 7): an empty name, no authentication, and keys of zeros.
UsmTable ChooseRemoval(const UsmTable& table, int user);
// The table set for SetSNMPv3's context form with this context name.
UsmTable ChooseContext(const UsmTable& table, const std::string& contextName);
// The table set for ResetSNMPv3.
UsmTable ChooseReset(const UsmTable& table);

}  // namespace corvane
