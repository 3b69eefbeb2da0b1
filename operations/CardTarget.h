// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The card an operation works on, as its requests name it at the moment
// they go out. The window finds its captured row again for every request
// (nothing once the row is gone: nothing is sent); the command line gives the
// card it was told.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane {

using CardSource = std::function<std::optional<CardAccess>()>;

inline CardSource FixedCard(CardAccess card) {
  return [card = std::move(card)]() -> std::optional<CardAccess> { return card; };
}

// The card's address as the wire and the exchanges know it (host order).
inline std::optional<std::uint32_t> CardAddress(const std::string& columnText) {
  IPv4Bytes card{};
  if (!ParseIPv4(columnText, card)) return std::nullopt;
  return ToHostOrder(card);
}

// How an operation takes a card's "Error" reply: the window lets its
// controller judge it (only "Error" 2 ends the wait there); the command line
// ends the card's exchange with it.
enum class ErrorReplies { ToController, EndTheExchange };

}  // namespace corvane
