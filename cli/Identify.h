// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards' firmware versions and models, asked of each card: a Discover
// to every card at once (to the card alone, or by the classful rule to the
// limited broadcast), one more to each that has not answered after a
// second, and done when all have answered or a second after that. A card
// asked by broadcast without a MAC is listened to a little longer: other
// cards that answer from its address are counted (CardIdentity::others).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cli/Runtime.h"
#include "operations/CardIdentity.h"

namespace corvane::cli {

// By card (host order); a card absent from the result did not answer. A card
// the system has no route to is not waited for, nor asked again: it is in
// `unsent`, when given, with why.
// `macs` names the MAC that a card's answer must carry, where one is known.
std::map<std::uint32_t, CardIdentity> AskIdentities(Runtime& runtime, const std::vector<std::uint32_t>& cards,
                                                    std::map<std::uint32_t, SendError>* unsent = nullptr,
                                                    const std::map<std::uint32_t, std::string>& macs = {});

}  // namespace corvane::cli
