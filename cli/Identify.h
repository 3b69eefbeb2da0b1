// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The cards' firmware versions and models, asked of each card alone: a
// unicast Discover to every card at once, one more to each that has not
// answered after a second, and done when all have answered or a second
// after that.
#include <cstdint>
#include <map>
#include <vector>

#include "cli/Runtime.h"
#include "operations/CardIdentity.h"

namespace corvane::cli {

// By card (host order); a card absent from the result did not answer. A card
// the system has no route to is not waited for, nor asked again: it is in
// `unsent`, when given, with why.
std::map<std::uint32_t, CardIdentity> AskIdentities(Runtime& runtime, const std::vector<std::uint32_t>& cards,
                                                    std::map<std::uint32_t, SendError>* unsent = nullptr);

}  // namespace corvane::cli
