#pragma once
// --verify: proof that a card took the image. "done" only means the card
// fetched the file; each such card is asked with Discover every few seconds
// until it answers with the image's version, or its time is up.
#include <string>
#include <vector>

#include "cli/TransferRun.h"

namespace corvane::cli {

// Turns each "done" (or "unconfirmed") of results into "verified", "back but
// version unchanged" or "not back", r.verifySeconds after the card's fetch
// ended.
void VerifyCards(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results, Streams io,
                 const std::string& invocation);

}  // namespace corvane::cli
