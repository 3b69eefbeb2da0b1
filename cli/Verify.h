// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// --verify: proof that a card took the image. "done" only means the card
// fetched the file; each such card is asked with Discover every few seconds
// until it answers with the image's version, or its time is up.
#include <functional>
#include <string>
#include <vector>

#include "cli/TransferRun.h"

namespace corvane::cli {

// Turns each "done" (or "unconfirmed") of results into "verified", "back but
// version unchanged" or "not back", r.verifySeconds after the card's fetch
// ended; `decided` is told of each card (its index) as its result is
// final. A stop signal ends the watch: the cards not yet decided stay as
// they were.
void VerifyCards(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
                 const std::function<void(std::size_t)>& decided, Streams io, const std::string& invocation);

}  // namespace corvane::cli
