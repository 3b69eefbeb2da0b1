#pragma once
// Before an upgrade: each card's model and version, asked with Discover,
// against the image's product and version.
#include <cstddef>
#include <string>
#include <vector>

#include "cli/TransferRun.h"

namespace corvane::cli {

// A warning line on stderr per card that does not fit the image (another
// product, an older version, no answer); with --require-match such a card is
// taken out of `run` and stays "not reached".
void Preflight(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
               std::vector<std::size_t>& run, Streams io, const std::string& invocation);

}  // namespace corvane::cli
