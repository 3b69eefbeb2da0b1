// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files that many cards fetch from the TFTP server: firmware images
// (upgrade) and configuration files (upload-config). Each card's turn:
//
//   upgrade        ask the card its model and version, and leave it out
//                  when it does not fit the image (skipped: ...); command it
//                  and follow its fetch; with a verification, watch it until
//                  it answers with the image's version, or its wait ends
//   upload-config  read the card's configuration and back it up (a card
//                  that cannot be backed up is not commanded); command it
//                  and follow its fetch
//
// One transfer engine commands the cards and follows their fetches; every
// card is served with its own account and the job's password.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/BackupStore.h"
#include "fleet/FleetRun.h"
#include "operations/TransferEngine.h"

namespace corvane {

// What the image says it is; unreadable when either is missing.
struct ImageFacts {
  std::string product, version;
  bool Readable() const { return !product.empty() && !version.empty(); }
};

// What is let through besides a card that is older than the image.
struct MatchRule {
  bool allowOtherProduct = false;
  bool allowOlder = false;  // a later version, or one that cannot be ordered against the image's
  bool reinstall = false;   // a card that runs the image's version already
};

// One card against the image: the warning to say of it (none for a card
// that fits), and for a card left out the outcome it ends with. A card of
// another product (unless allowOtherProduct), one that runs a later version
// than the image's or one whose version cannot be ordered against it
// (unless allowOlder), and one that runs the image's version (unless
// reinstall) are skipped; one that did not answer ends "no response" unless
// both allowOtherProduct and allowOlder are given.
struct CardCheck {
  std::optional<std::string> warning;
  std::optional<CardOutcome> leftOut;
};
CardCheck CheckCard(const ImageFacts& image, const std::optional<CardIdentity>& card, MatchRule rule);

struct TransferWork {
  bool firmware = true;
  std::string path;          // what the server serves (absolute)
  std::string name;          // what the cards are told to fetch
  std::string reportedFile;  // the file as given, for the report
  std::shared_ptr<const std::string> bytes;  // served exactly: what the checksum was taken of
  std::int32_t checksum = 0;
  std::string password;      // every card's (one card's own)
  OwnPassword ownPassword;   // a card's own, where the front end keeps one
  // upgrade: the image's product and version; when readable, each card is
  // asked and matched first.
  ImageFacts image;
  MatchRule match;
  std::optional<int> verifySeconds;  // watch each fetched card this long
  // upload-config: each card's configuration saved here before its command.
  const BackupStore* backups = nullptr;
  std::int64_t waitMs = 15000;   // for the card's answer to its command or its fetch
  std::int64_t okGraceMs = kFetchStartGraceMs;  // after "OK", to begin fetching
  // One card after the other, a stalled fetch stops the run.
  bool stallStops = false;
};

// The work's file (`path`) read once: the cards are served these bytes and
// the checksum is taken of them, whatever happens to the file meanwhile;
// an upgrade's product and version are read from them too. False when it
// cannot be read whole or is too large for TFTP.
bool TakeFile(TransferWork& work);

// One card after the other, a batch goes no further than a broken fetch.
inline bool StallStops(const FleetRules& rules) {
  return rules.parallel == 1 && rules.canary == 0 && rules.maxFailures == 0;
}

class TransferJob : public IFleetJob {
 public:
  TransferJob(FleetNetwork& network, TransferWork work);
  ~TransferJob() override;

  std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) override;
  void Begin() override;
  void Finish() override;
  int MostAtOnce() const override;
  std::string ReportedFile() const override { return work_.reportedFile; }
  std::optional<std::int32_t> ReportedChecksum() const override { return work_.checksum; }
  Activity Now() const override;

 private:
  class CardTurn;
  class Queue;
  friend class CardTurn;

  void Command(CardTurn& turn, const TransferCard& card);
  void OnEvent(std::size_t engineIndex, const TransferEvent& event);

  FleetNetwork& network_;
  TransferWork work_;
  IdentityQuestions questions_;
  std::unique_ptr<Queue> queue_;
  std::unique_ptr<TransferEngine> engine_;
  std::vector<CardTurn*> commanded_;  // by the engine's index
  std::vector<CardTurn*> turns_;      // every turn alive
  IEventLoop::Handle timer_ = 0;
};

}  // namespace corvane
