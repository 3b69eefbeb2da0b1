// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The transfer engine: files that cards fetch from the TFTP server, one card
// at a time or several at once. Each card is commanded with the Upgrade
// command only after the server was told what it may fetch, and keeps its
// own state (its wait, its permission, its fetch) until its turn ends, so a
// silent card or a broken transfer holds up no other, and a card still
// fetching when another transfer starts finishes its fetch.
//
// Both front ends run it. The window runs one card at a time on its
// controller's tick: the controller calls CommandNext() in its UpgradeNext
// or UploadNext step and ends a card's wait itself (EndWait), as its
// countdown runs out; a card's "OK" holds its place until its fetch. The
// command line runs up to N cards at once, each with its own deadline, and
// fills a place as soon as one frees.
//
// A card's wait ends with its fetch accepted by the server (its "OK" may be
// lost on the way, and a long fetch must not run into the time-out). While
// a card has neither answered nor begun fetching, its command may be told
// again, as the policy's schedule says (the command line's; the window
// never repeats it). An
// "Error" 2 (the account refused) ends its turn and stops new cards, as every
// later card would refuse the same account; cards already running finish.
// Pure: the clock is handed in; sends and permissions go through the port.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/Resend.h"
#include "operations/UpgradeCommand.h"
#include "platform/UdpSocket.h"

namespace corvane {

// A card of the transfer: its address, the text its row shows (the window
// marks that row), and the account it is served with.
struct TransferCard {
  std::uint32_t ip = 0;
  std::string label;
  CardCredentials credentials;
};

// Where the next card comes from: the window walks its checked rows as they
// are when each card's turn comes; the command line has its list.
class ITransferCards {
 public:
  virtual ~ITransferCards() = default;
  virtual std::optional<TransferCard> Next() = 0;
};

class ITransferPort {
 public:
  virtual ~ITransferPort() = default;
  // The Upgrade command, straight to the card: None when it left, else why not.
  virtual SendError Send(const TransferCard& card, const std::string& encoded) = 0;
  virtual void Authorize(std::uint32_t ip, const std::string& name) = 0;
  virtual void Revoke(std::uint32_t ip) = 0;
};

// What happened to a card, for whoever follows it.
struct TransferEvent {
  enum Kind {
    Commanded,   // the Upgrade command went out
    Accepted,    // the server took the card's read request: its wait is over
    Completed,   // the card fetched the whole file
    Unanswered,  // no answer and no fetch before its wait ran out
    Refused,     // the card answered "Error" (code) and its turn ended
    Abandoned,   // the transfer stopped before the end of the file
    Released,    // a newer transfer took over while it was still waited for
    OtherName,   // the card asked for another name than it was commanded
    Unconfirmed, // every block went out; the final one's acknowledgement never came
    Unsent,      // the system has no route to the card for its command (unsentEnds)
  };
  Kind kind = Commanded;
  std::string card;  // its label
  char code = 0;     // Refused, or Unanswered after an "Error": the error code's first byte
  SendError unsent = SendError::None;  // Unsent: why
  std::string codeText{};  // with code: the error code as the card sent it (ReadErrorCode)
  bool answered = false;  // the card said "OK" to its command
  int block = 0;          // the last block the card acknowledged
};

struct TransferPolicy {
  int parallel = 1;              // cards commanded and fetching at once
  int first = 0;                 // a canary: these first cards end before any other starts
  int maxFailures = 0;           // no new card after this many failed; 0: no limit
  std::int64_t waitMs = 0;       // for the card's answer or its fetch; 0: until EndWait
  std::int64_t okGraceMs = -1;   // after "OK", more time to start fetching; below 0: until the fetch
  bool anyErrorEnds = true;      // else only "Error" 2 ends a card's turn at once
  bool fillAtOnce = true;        // a place that frees is filled at once; else only by CommandNext
  bool interruptionStops = false;  // an interrupted fetch stops new cards, as one card at a time does
  bool tellsUnconfirmed = false;   // a fetch whose final acknowledgement was lost ends Unconfirmed, not Interrupted
  bool unsentEnds = false;         // a command the system has no route for ends the card's turn at once
  // The command told again while the card neither answered nor began
  // fetching, within its wait (waitMs); by default never.
  ResendSchedule resend = {};
};

// The window's way: one card at a time, commanded only by CommandNext (the
// controller's step), its wait ended by EndWait (the controller's
// countdown); an "OK" holds the card's place until its fetch, and only
// "Error" 2 ends a turn at once.
inline TransferPolicy ControllerPacedPolicy() {
  TransferPolicy p;
  p.parallel = 1;
  p.waitMs = 0;
  p.okGraceMs = -1;
  p.anyErrorEnds = false;
  p.fillAtOnce = false;
  return p;
}

// Why no new card was commanded although some were left.
enum class TransferStop { None, AccountRefused, CanaryFailed, TooManyFailures, Interrupted, Asked };

class TransferEngine {
 public:
  enum class Result { NotReached, Done, NoResponse, Refused, Interrupted, OtherName, Unconfirmed, Unsent };
  struct Card {
    TransferCard card;
    Result result = Result::NotReached;
    char code = 0;                       // Refused: the card's error byte
    SendError unsent = SendError::None;  // Unsent: why
    std::string codeText{};              // Refused: its error code as sent
    bool answered = false;               // it said "OK" to its command
    int block = 0;                       // the last block it acknowledged
    int resends = 0;                     // the command told again
  };
  using Command = std::function<std::string(const CardCredentials&)>;

  // name is what the cards ask the server for, path what it serves them;
  // command builds each card's Upgrade command.
  TransferEngine(ITransferPort& port, ITransferCards& cards, std::string path, std::string name, Command command,
                 TransferPolicy policy);
  ~TransferEngine();

  // Commands the first cards (fillAtOnce).
  void Start(std::int64_t now);
  // Commands the next card into a free place: false when none is left, or
  // new cards stopped.
  bool CommandNext(std::int64_t now);
  // Tells again the commands that are due, ends the waits that ran out, and
  // fills places (fillAtOnce).
  void OnTick(std::int64_t now);
  // The waited-for cards did not answer in time (the window's countdown).
  void EndWait(std::int64_t now);
  // A newer transfer takes over: cards still waited for end, served nothing
  // more; cards fetching go on to the end of their fetch; none is commanded.
  void Release();
  // The user asked to stop: no new card is commanded; the running ones go on.
  void StopCommanding();
  // The same, and every running card's turn ends now, interrupted (its
  // permission revoked; whatever it still fetches is cut by the caller).
  void Cut();
  // The same for one running card.
  void CutCard(std::uint32_t ip);

  // The cards' replies and the server's effects; each ignored when the card
  // is not running.
  void OnOk(std::uint32_t ip, std::int64_t now);
  // code: the field as the card sent it (ReadErrorCode); the policy acts on
  // its first byte, and an empty one ends the card only where any code does.
  void OnError(std::uint32_t ip, std::string_view code, std::int64_t now);
  void OnAccepted(std::uint32_t ip, const std::string& name, std::int64_t now);
  // The card acknowledged a block of its fetch.
  void OnProgress(std::uint32_t ip, int block);
  void OnCompleted(std::uint32_t ip, std::int64_t now);
  // unconfirmed: only the final block's acknowledgement never came.
  void OnAbandoned(std::uint32_t ip, std::int64_t now, bool unconfirmed = false);
  // The server refused the card a name (not the one it was commanded).
  void OnNameRefused(std::uint32_t ip, const std::string& name, std::int64_t now);

  // Nothing running and nothing more to command.
  bool Over() const;
  // Whether ip belongs to a running card (replies from others are dropped).
  bool Running(std::uint32_t ip) const;
  // Whether the card may fetch `name` from this transfer now.
  bool Serves(std::uint32_t ip, std::string_view name) const;
  TransferStop Stop() const { return stop_; }
  const std::vector<Card>& Cards() const { return cards_; }
  const std::string& Path() const { return path_; }
  const std::string& Name() const { return name_; }
  int Failures() const { return failures_; }
  // Running cards that are fetching, and those still waited for.
  int Fetching() const;
  int Waiting() const;

  // Each card's turn as it goes, by its index in Cards().
  std::function<void(std::size_t index, const TransferEvent& event)> onEvent;

 private:
  enum class Phase { Commanded, Answered, Fetching, Ended };
  struct Slot {
    Phase phase = Phase::Commanded;
    std::int64_t deadline = 0;  // 0: none
    std::string error;          // an "Error" that did not end the turn: its code
    std::string command;        // as it went out
    std::int64_t nextResend = 0;  // 0: none
  };

  std::ptrdiff_t IndexOf(std::uint32_t ip) const;
  void Fill(std::int64_t now);
  bool CommandOne(std::int64_t now);
  void End(std::size_t i, Result result, TransferEvent::Kind kind, std::string code = {});
  void ResendDue(std::int64_t now);
  void Tell(std::size_t i, TransferEvent::Kind kind, const std::string& code = {});
  int Active() const;

  ITransferPort& port_;
  ITransferCards& source_;
  std::string path_, name_;
  Command command_;
  TransferPolicy policy_;
  std::vector<Card> cards_;
  std::vector<Slot> slots_;
  bool exhausted_ = false;
  int failures_ = 0;
  bool canaryFailed_ = false;
  bool released_ = false;
  TransferStop stop_ = TransferStop::None;
};

// Two more seconds for a card that said "OK" to start fetching.
inline constexpr std::int64_t kFetchStartGraceMs = 2000;

// The cards of a list, in order.
class TransferCardList : public ITransferCards {
 public:
  explicit TransferCardList(std::vector<TransferCard> cards) : cards_(std::move(cards)) {}
  std::optional<TransferCard> Next() override {
    if (next_ >= cards_.size()) return std::nullopt;
    return cards_[next_++];
  }

 private:
  std::vector<TransferCard> cards_;
  std::size_t next_ = 0;
};

}  // namespace corvane
