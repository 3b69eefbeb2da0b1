// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's version, model, MAC and host name, asked of the card alone: a
// Discover to it, once more after a second of silence. The identify
// command's whole turn, and the first stage of an upgrade's (does the card
// fit the image?) and of a reset's (does the card offer it?).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "fleet/FleetRun.h"

namespace corvane {

// `done` gets the card's identity, or nothing and why nothing was sent
// (None: sent, but the card stayed silent twice). Nothing is told once
// `alive` is false. The card's MAC, when known, is the one its answer must
// carry. `unanswered`, when given, counts the Discovers whose wait ran out:
// their answers may yet come.
void AskIdentity(IdentityQuestions& questions, const FleetCard& card, std::shared_ptr<bool> alive,
                 std::function<void(const std::optional<CardIdentity>&, SendError unsent)> done,
                 int* unanswered = nullptr);

class IdentifyJob : public IFleetJob {
 public:
  explicit IdentifyJob(FleetNetwork& network);
  ~IdentifyJob() override;
  std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) override;

 private:
  FleetNetwork& network_;
  IdentityQuestions questions_;
};

}  // namespace corvane
