// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Preflight.h"

#include <algorithm>
#include <map>

#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "wire/Address.h"
#include "wire/FirmwareImage.h"

namespace corvane::cli {

namespace {

// Decides before an upgrade which cards may get the image. CheckCard only judges, from facts
// handed to it, while Preflight reads the image, asks the cards and applies each verdict. `run`
// holds indexes into `results`: a card left out by its own check or a send error gets its outcome
// there and loses its index. ImageRefusal judges the file alone and is skipped under force. Trim
// drops blanks at both ends, for comparing and for showing.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string Shown(std::string_view wire) { return Printable(Trim(wire)); }

}  // namespace

// The first check that applies decides. A card of another product that is allowed through returns
// with the model warning alone, and its version isn't compared.
CardCheck CheckCard(const ImageFacts& image, const std::optional<CardIdentity>& card, MatchRule rule) {
  if (!image.Readable()) return {};
  if (!card) {
    // An unknown card might be both another product and on a later version, so it takes both
    // permissions to keep it.
    if (rule.allowOtherProduct && rule.allowOlder) return {"did not answer Discover; its model and version are unknown", {}};
    return {"did not answer Discover; its model and version are unknown; left out", CardOutcome::NoResponse};
  }
  // Padding blanks don't count, so "AB " equals "AB", but letter case does.
  if (Trim(card->model) != Trim(image.product)) {
    std::string why = "model " + Shown(card->model) + " differs from the image's product " + Shown(image.product);
    if (rule.allowOtherProduct) return {why, {}};
    return {why + "; left out (--allow-other-product sends it)", CardOutcome::SkippedOtherProduct};
  }
  std::string why;
  // Holds for the Newer case; Unordered replaces it below, while Older and Same return before it
  // is used.
  CardOutcome skip = CardOutcome::SkippedNewerVersion;
  switch (CompareVersions(card->version, image.version)) {
    case VersionOrder::Older:
      return {};
    case VersionOrder::Same:
      return {"already runs version " + Shown(card->version), {}};
    case VersionOrder::Newer:
      why = "runs version " + Shown(card->version) + ", later than the image's " + Shown(image.version);
      break;
    case VersionOrder::Unordered:
      why = "runs version " + Shown(card->version) + ", which cannot be ordered against the image's " +
            Shown(image.version);
      skip = CardOutcome::SkippedUnorderedVersion;
      break;
  }
  // Permission keeps the card but not silently: the warning is still returned.
  if (rule.allowOlder) return {why, {}};
  return {why + "; left out (--allow-older sends it)", skip};
}

std::optional<std::string> ImageWarning(const ImageFacts& image, const std::string& path) {
  if (image.Readable()) return std::nullopt;
  return EscapedLocal(path) + ": cannot read the image's product and version; the cards are not checked against it";
}

std::optional<std::string> ImageRefusal(const std::string& path, bool force) {
  if (force) return std::nullopt;
  const FirmwareImageInfo info = ReadFirmwareImageInfo(path);
  // Not read at all: the file checks say why, with their own message.
  if (!info.layout || IsCorrectUpgradeImage(info)) return std::nullopt;
  return EscapedLocal(path) + ": not a correct upgrade file (its product and version cannot be read); nothing sent "
                            "(--force sends it anyway)";
}

void Preflight(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
               std::vector<std::size_t>& run, Streams io, const std::string& invocation) {
  // With no card left to ask, neither the image is read nor a socket opened.
  if (run.empty()) return;
  const FirmwareImageInfo info = ReadFirmwareImageInfo(path);
  const ImageFacts image{info.product, info.version};
  // An unreadable image gives one warning and leaves `run` whole. The image is read from `path`,
  // but the message shows r.file.
  if (const auto warning = ImageWarning(image, r.file)) {
    io.err << invocation << ": " << *warning << "\n";
    return;
  }
  std::vector<std::uint32_t> cards;
  // Host order is the key for the question, the answers and the send errors; each lookup below
  // must convert the same way.
  for (const std::size_t i : run) cards.push_back(ToHostOrder(results[i].card.address));
  Runtime runtime;
  std::map<std::uint32_t, SendError> unsent;
  const auto answers =
      runtime.OpenEndpoint() ? std::optional(AskIdentities(runtime, cards, &unsent)) : std::nullopt;
  if (!answers) {
    io.err << invocation << ": cannot open a socket to ask the cards their model and version; every card left out\n";
    // Without a socket nothing is known of any card, so none stays in the run; their outcomes are
    // left untouched.
    run.clear();
    return;
  }
  std::vector<std::size_t> kept;
  for (const std::size_t i : run) {
    // A card the system will not send to ends so at once, with the word of why.
    if (const auto why = unsent.find(ToHostOrder(results[i].card.address)); why != unsent.end()) {
      results[i].card.outcome = UnsentOutcome(why->second);
      continue;
    }
    // A card missing from the answers reaches CheckCard as nullopt, which is its "did not answer"
    // case.
    const auto it = answers->find(ToHostOrder(results[i].card.address));
    const CardCheck check =
        CheckCard(image, it == answers->end() ? std::nullopt : std::optional<CardIdentity>(it->second), r.match);
    if (check.warning) io.err << invocation << ": " << FormatIPv4(results[i].card.address) << ": " << *check.warning << "\n";
    if (check.leftOut) results[i].card.outcome = *check.leftOut;
    else kept.push_back(i);
  }
  // Replaced only after the loop, which is still walking `run`; the kept cards stay in their
  // order.
  run = std::move(kept);
}

}  // namespace corvane::cli
