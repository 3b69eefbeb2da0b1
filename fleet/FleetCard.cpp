// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/FleetCard.h"

#include "devices/DeviceList.h"

namespace corvane {

// The optional is what is tested, not the text: an empty password from `own` is still used, and
// only nullopt falls back to the batch one.
std::string PasswordOf(const FleetCard& card, const std::string& password, const OwnPassword& own) {
  if (own)
    if (auto mine = own(card)) return *mine;
  return password;
}

std::optional<CardAccess> AccessOf(const FleetCard& card, const std::string& password, std::string& error) {
  // Exactly kMaxPassword bytes still pass; `error` is written only on refusal.
  if (password.size() > kMaxPassword) {  // a row would cut it silently
    error = "the password is longer than " + std::to_string(kMaxPassword) + " characters";
    return std::nullopt;
  }
  return CardAccess{card.RowText(), card.mac, card.account, password};
}

}  // namespace corvane
