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

namespace corvane::cli {

// How version `a` stands to version `b`. A version is read as the
// configuration dialog reads it: spaces at the ends and a letter before the
// number are no part of it ("v2.05" and "V2.05" are "2.05"). Versions are
// then compared part by part at the dots; a part's leading digits as a
// number (so "01.07" is "1.7" and "1.12" is later than "1.9"), then the text
// after them: a single letter orders after the bare number and the letters
// in the alphabet's order, case aside ("2.10" < "2.10a" < "2.10B"); other
// texts byte by byte. A missing part counts as 0 ("1.2" is "1.2.0"). Where
// one part has a longer text and the other none, or a part has no digits
// where the other has, the order is not known ("2.0" and "2.0rc1", "1.x"
// and "1.2"): Unordered.
enum class VersionOrder { Older, Same, Newer, Unordered };
VersionOrder CompareVersions(std::string_view a, std::string_view b);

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
// out of `run` and ends with its outcome (skipped, or no response).
void Preflight(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
               std::vector<std::size_t>& run, Streams io, const std::string& invocation);

}  // namespace corvane::cli
