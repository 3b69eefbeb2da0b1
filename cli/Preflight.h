// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Before an upgrade: each card's model and version, asked with Discover,
// against the image's product and version.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Identify.h"
#include "cli/TransferRun.h"
#include "fleet/VersionOrder.h"

namespace corvane::cli {

// What the image says it is; unreadable when either is missing.
struct ImageFacts {
  std::string product, version;
  bool Readable() const { return !product.empty() && !version.empty(); }
};

// One card against the image: the warning to print (without the leading
// "invocation: address: "), none for a card that fits; and, for a card left
// out, the outcome it ends with. A card of another product (unless
// --allow-other-product), one that runs a later version than the image's or
// one whose version cannot be ordered against it (unless --allow-older) is
// left out; one that did not answer is left out "no response" unless both
// are allowed. One that already runs the image's version is warned about and
// kept. With an unreadable image (sent only with --force) nothing is said
// per card and every card is kept: ImageWarning says it once.
struct CardCheck {
  std::optional<std::string> warning;
  std::optional<CardOutcome> leftOut;
};
CardCheck CheckCard(const ImageFacts& image, const std::optional<CardIdentity>& card, MatchRule rule);
// The one line for an unreadable image (without "invocation: "); none for a readable one.
std::optional<std::string> ImageWarning(const ImageFacts& image, const std::string& path);
// The refusal of a file that is no correct upgrade image (without
// "invocation: "), unless --force; none for a correct one or one that cannot
// be opened (the file checks name that case).
std::optional<std::string> ImageRefusal(const std::string& path, bool force);

// Each card is asked its model and version and checked against the image: a
// warning line on stderr per card that does not fit; one left out is taken
// out of `run` and ends with its outcome (skipped, or no response). False
// (said on stderr) when several cards answered from an address named
// without a MAC: nothing may be sent then.
bool Preflight(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
               std::vector<std::size_t>& run, Streams io, const std::string& invocation);

}  // namespace corvane::cli
