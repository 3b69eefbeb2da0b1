// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Identify.h"

#include <set>

namespace corvane::cli {

std::map<std::uint32_t, CardIdentity> AskIdentities(Runtime& runtime, const std::vector<std::uint32_t>& cards,
                                                    std::map<std::uint32_t, SendError>* unsent,
                                                    const std::map<std::uint32_t, std::string>& macs) {
  std::map<std::uint32_t, CardIdentity> answers;
  const std::set<std::uint32_t> wanted(cards.begin(), cards.end());
  IdentityQuestions questions(runtime.Waits(), runtime.Endpoint());
  questions.ListenForSharers(kSharerListenMs);
  std::size_t open = 0;
  // A card silent after the first ask is asked once more.
  std::function<void(std::uint32_t, bool)> ask = [&](std::uint32_t card, bool last) {
    ++open;
    questions.Ask(
        card, 1,
        [&, card, last](const std::optional<CardIdentity>& id) {
          --open;
          if (id) answers.emplace(card, *id);  // the first answer counts
          else if (!last) ask(card, true);
        },
        [&, card](SendError why) {
          --open;
          if (unsent) unsent->emplace(card, why);
        },
        macs.count(card) ? macs.at(card) : std::string());
  };
  for (const std::uint32_t card : wanted) ask(card, false);
  runtime.RunUntil([&] { return open == 0; });
  return answers;
}

}  // namespace corvane::cli
