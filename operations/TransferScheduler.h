#pragma once
// A batch transfer with several cards at once: up to `parallel` cards are
// commanded and fetching together, each with its own wait and its own
// permission at the TFTP server, so that one card's silence or broken
// transfer holds up no other. Pure: the clock is handed in, the sends and
// permissions go through the port.
//
// A card's wait ends with its fetch accepted by the server; its "OK" only
// gives it two more seconds to start fetching. Any "Error" ends its turn;
// "Error" 2 (the batch account refused) also stops new cards, as every later
// card would refuse the same account. Cards already running finish.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "operations/TransferJob.h"

namespace corvane {

class ISchedulerPort {
 public:
  virtual ~ISchedulerPort() = default;
  // The Upgrade command, straight to the card.
  virtual void Send(std::uint32_t ip, const std::string& encoded) = 0;
  virtual void Authorize(std::uint32_t ip, const std::string& name) = 0;
  virtual void Revoke(std::uint32_t ip) = 0;
};

struct SchedulerOptions {
  int parallel = 1;          // cards commanded and fetching at once
  int first = 0;             // a canary: these first cards end before any other starts
  int maxFailures = 0;       // no new card after this many failed; 0: no limit
  std::int64_t waitMs = 15000;  // for the card's answer or its fetch
};

// Why no new card was commanded although some were left.
enum class SchedulerStop { None, AccountRefused, CanaryFailed, TooManyFailures };

class TransferScheduler {
 public:
  enum class Result { NotReached, Done, NoResponse, Refused, Interrupted };
  struct Card {
    std::uint32_t ip = 0;
    Result result = Result::NotReached;
    char code = 0;  // Refused: the card's error byte
  };

  // The same command goes to every card (one account, one file); name is
  // what the cards ask the server for.
  TransferScheduler(ISchedulerPort& port, SchedulerOptions options, std::vector<std::uint32_t> cards,
                    std::string name, std::string command);

  // Commands the first cards.
  void Start(std::int64_t nowMs);
  // Ends the waits that ran out and commands cards into free places.
  void OnTick(std::int64_t nowMs);

  // The card's replies and the server's effects; each ignored when the card
  // is not running.
  void OnOk(std::uint32_t ip, std::int64_t nowMs);
  void OnError(std::uint32_t ip, char code, std::int64_t nowMs);
  void OnAccepted(std::uint32_t ip, const std::string& name, std::int64_t nowMs);
  void OnCompleted(std::uint32_t ip, std::int64_t nowMs);
  void OnAbandoned(std::uint32_t ip, std::int64_t nowMs);

  // Nothing running and nothing more to command.
  bool Over() const;
  // Whether ip belongs to a running card (replies from others are dropped).
  bool Running(std::uint32_t ip) const;
  SchedulerStop Stop() const { return stop_; }
  const std::vector<Card>& Cards() const { return cards_; }
  int Failures() const { return failures_; }
  // Running cards that are fetching, and those still waited for.
  int Fetching() const;
  int Waiting() const;

  // Each card's turn as it goes: Commanded, Accepted, then one of
  // Completed, Unanswered, Refused, Abandoned.
  std::function<void(std::size_t index, const TransferEvent& event)> onEvent;

 private:
  enum class Phase { Queued, Commanded, Answered, Fetching, Ended };
  struct Slot {
    Phase phase = Phase::Queued;
    std::int64_t deadline = 0;
  };

  std::ptrdiff_t IndexOf(std::uint32_t ip) const;
  void Fill(std::int64_t nowMs);
  void End(std::size_t i, Result result, TransferEvent::Kind kind, char code = 0);
  int Active() const;

  ISchedulerPort& port_;
  SchedulerOptions options_;
  std::vector<Card> cards_;
  std::vector<Slot> slots_;
  std::string name_, command_;
  std::size_t next_ = 0;
  int failures_ = 0;
  bool canaryFailed_ = false;
  SchedulerStop stop_ = SchedulerStop::None;
};

// Two more seconds for a card that said "OK" to start fetching.
inline constexpr std::int64_t kFetchStartGraceMs = 2000;

}  // namespace corvane
