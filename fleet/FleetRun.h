// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fleet run: a job's turn for each card, begun by the one scheduler, each
// card's result handed out as it ends and written to the report at once.
//
// A job says what one card's turn is (which stages: identify, match, read,
// back up, act, read back or watch); the run owns the rules that hold for
// every job: the scheduler's (cards at once, canary, failure limit), the
// stop (no new card; a second stop cuts what is under way), an "Error" 2
// stopping every new card (the other cards would be asked with the same
// password), the report, and the closing count.
//
// Written against the event loop alone: no streams, signals, environment or
// terminal. The front ends turn signals into Stop() and Cut(), and results
// into lines, JSON and exit statuses, or into the window's row texts.
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/AddressTurns.h"
#include "fleet/FleetCard.h"
#include "fleet/Outcome.h"
#include "fleet/Report.h"
#include "fleet/Scheduler.h"
#include "operations/CardIdentity.h"
#include "operations/CardTraffic.h"
#include "operations/DiscoverRound.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/Resend.h"
#include "platform/EventLoop.h"
#include "wire/DeviceConfig.h"
#include "wire/Usm.h"

namespace corvane {

class TftpSocket;

// What a job runs on: the front end's loop, endpoint, exchanges (timed in
// milliseconds), where replies and fetches go, and, for transfers, the TFTP
// server.
struct FleetNetwork {
  IEventLoop& loop;
  Exchanges& exchanges;
  ProtocolEndpoint& endpoint;
  CardTraffic& traffic;
  TftpSocket* tftp = nullptr;
  // How long, in the exchanges' units, a read that went to the limited
  // broadcast without a MAC listens for other cards of the same address
  // (the command line does; the window takes the first answer); 0: not.
  std::int64_t sharerListenMs = 0;
  // How a card's Upgrade command is told again while it says nothing (the
  // command line's exchanges carry their own); by default never.
  ResendSchedule resend{};
  // Where cards named by their MAC are looked for (one round serves every
  // card of a run, and a round over already answers at once); none: such
  // a card ends not found.
  DiscoverRound* round = nullptr;
  // Wall-clock time for the report.
  std::function<ReportClock::time_point()> wallNow = [] { return ReportClock::now(); };
};

// A named field whose value on the card is not the one wanted.
struct FieldDifference {
  std::string field;
  std::string card, wanted;  // as texts (wire bytes)
  bool number = false;       // both are numbers: JSON gives them as numbers
};

// How one card's turn ended, and what it found on the way.
struct CardResult {
  CardOutcome outcome = CardOutcome::NotReached;
  // The part of the word that carries one: SkippedAlreadyAtVersion's
  // version, NotBackAt's address.
  std::string version;
  char code = 0;        // Refused: the first byte of the card's error code
  std::string codeText; // Refused: the code as the card sent it (wire bytes)
  std::string answer;   // Refused without an "Error": the word the card answered instead of "OK"
  std::optional<int> block;  // Stalled: the last block the card acknowledged
  // Lines about the card for the user, as it ends ("left out: ...",
  // "configuration saved in ...").
  std::vector<std::string> notes;
  std::vector<FieldDifference> differences;  // Differs, ReadBackDiffers, Matches/Verified (empty)
  std::string backup;                        // where its configuration was saved before a write
  std::optional<DeviceConfig> config;        // config get: as read
  std::optional<UsmTable> table;             // snmpv3 get: as read (as read back for a write)
  std::optional<CardIdentity> identity;      // identify, and the pre-flight's answer
  std::optional<ReportClock::time_point> start, end;
  int resends = 0;  // requests and commands told again for want of an answer
  // A rule of the job that no new card may begin after this one.
  FleetStop stopsNew = FleetStop::None;
  // Several cards answered at the card's address, and it was named by no
  // MAC: nothing was written to any of them (NotReached).
  bool sharedAddress = false;
  // A card named by its MAC: the address it was found at.
  std::optional<IPv4Bytes> foundAt;
};

// A card that several cards answer for: not reached, and why.
CardResult SharedAddressResult(const IPv4Bytes& address);

// The error number a report keeps of a code: its digits' value, else the
// first byte's.
int ErrorNumber(const CardResult& result);

// One card's turn. It calls the `ended` it was made with exactly once.
class ICardTurn {
 public:
  virtual ~ICardTurn() = default;
  virtual void Start() = 0;
  // The run stops: a turn that has not yet sent its change or command ends
  // not reached; what is under way (a write's wait, a fetch, a watch) goes on.
  virtual void Stop() = 0;
  // A second stop: what is under way ends now (a fetch interrupted, a watch
  // fetched, not verified).
  virtual void Cut() = 0;
};

class IFleetJob {
 public:
  using Ended = std::function<void(CardResult)>;
  virtual ~IFleetJob() = default;
  // Card `index`'s turn; a card named by its MAC comes with the address
  // and the MAC text it was found with.
  virtual std::unique_ptr<ICardTurn> Turn(std::size_t index, const FleetCard& card, Ended ended) = 0;
  // How a card ends before its turn, before it is even looked for (a row
  // its plan refused); nothing: it has its turn.
  virtual std::optional<CardResult> Judged(std::size_t) const { return std::nullopt; }
  // Cards found at an address that other cards answer from too run one
  // after the other (their replies cannot be told apart), unless the job
  // keeps its questions there apart itself (AddressTurns).
  virtual bool KeepsSharedAddressesApart() const { return false; }
  // Before the first turn begins (a transfer job puts its engine in place).
  virtual void Begin() {}
  // The most turns it can serve at once (a transfer: the server's sessions);
  // the run begins no more.
  virtual int MostAtOnce() const { return std::numeric_limits<int>::max(); }
  // After the last turn ended.
  virtual void Finish() {}
  // The report's file and checksum (transfers).
  virtual std::string ReportedFile() const { return {}; }
  virtual std::optional<std::int32_t> ReportedChecksum() const { return std::nullopt; }
  // For a progress line: cards fetching now, waited for after their
  // command, and watched after their fetch.
  struct Activity {
    int fetching = 0, waiting = 0, watching = 0;
  };
  virtual Activity Now() const { return {}; }
};

class FleetRun {
 public:
  FleetRun(FleetNetwork& network, IFleetJob& job, std::vector<FleetCard> cards, FleetRules rules);
  ~FleetRun();
  FleetRun(const FleetRun&) = delete;
  FleetRun& operator=(const FleetRun&) = delete;

  // Keeps `report` up to date as each card ends (created beforehand, with
  // every card not reached).
  void KeepReport(ReportFile* report) { report_ = report; }

  void Start();
  // No new card; what is under way ends on its own.
  void Stop();
  // What is under way ends now, too.
  void Cut();
  bool Stopping() const { return stopping_; }
  bool Cutting() const { return cutting_; }
  bool Over() const { return over_; }

  const std::vector<FleetCard>& Cards() const { return cards_; }
  const std::vector<CardResult>& Results() const { return results_; }
  bool Ended(std::size_t index) const { return ended_[index]; }
  std::size_t EndedCount() const;
  int Running() const { return scheduler_.Running(); }
  FleetStop Stopped() const { return scheduler_.Stopped(); }
  IFleetJob::Activity Activity() const { return job_.Now(); }

  // The card's line of the report.
  CardReport ReportOf(std::size_t index) const;
  // "20 cards in 41 s: 17 verified, 2 skipped, 1 not back".
  std::string Summary(double seconds) const;
  // When the report could not be rewritten: why (the run goes on).
  const std::string& ReportError() const { return reportError_; }

  // A card's result is final (index into Cards()).
  std::function<void(std::size_t index)> onCardEnded;
  // Nothing runs and nothing more will begin.
  std::function<void()> onOver;

 private:
  void Begin(std::size_t index);
  void Found(std::size_t index);
  void BeginAt(std::size_t index, FleetCard card, int sharers);
  void BeginTurn(std::size_t index, const FleetCard& card);
  void End(std::size_t index, CardResult result);

  FleetNetwork& network_;
  IFleetJob& job_;
  std::vector<FleetCard> cards_;
  std::vector<CardResult> results_;
  std::vector<bool> ended_;
  std::vector<bool> looking_;  // waits for the round that finds it by its MAC
  std::vector<std::optional<IPv4Bytes>> foundAt_;
  AddressTurns turnsAt_;
  std::vector<AddressTurns::Ticket> tickets_;  // a card's turn at a shared address
  std::vector<int> others_;  // the other cards of the run named by the card's address
  std::vector<std::unique_ptr<ICardTurn>> turns_;
  FleetScheduler scheduler_;
  ReportFile* report_ = nullptr;
  std::string reportError_;
  bool stopping_ = false, cutting_ = false, over_ = false, started_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace corvane
