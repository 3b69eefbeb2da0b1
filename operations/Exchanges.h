// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exchanges: a request to a card, a wait with its own deadline, and the
// replies of that card that concern it. Any number run at once over one
// endpoint and one loop: each reply goes to the open exchanges of its sender
// that expect its command word ("Error" concerns every exchange of its
// sender). Everything else a card sends is dropped, so a host on the LAN
// cannot answer for another. Only a question that names no card (a Discover
// that looks for a MAC) takes its command word from any sender, and never
// an "Error".
//
// The clock is the owner's: the window counts the ticks of its controller's
// timer, the command line milliseconds; a wait is given in ticks of one
// second and turned into the owner's units.
//
// An exchange opened with a way to resend its request is told again, as
// the owner's schedule says, while no reply of its card has reached it (any
// reply: the card heard the request). The window sets no schedule, so its
// requests go out once.
#include <cstdint>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "operations/Resend.h"
#include "wire/Framing.h"

namespace corvane {

class Exchanges {
 public:
  using Id = std::uint64_t;
  // A reply of the card with its fields; true when it ends the exchange.
  using OnReply = std::function<bool(ReplyCommand, FieldReader&, std::uint32_t sender)>;
  using OnExpired = std::function<void()>;
  // Sends the request again.
  using Resend = std::function<void()>;

  Exchanges(std::function<std::int64_t()> now, std::int64_t unitsPerTick)
      : now_(std::move(now)), unitsPerTick_(unitsPerTick) {}

  // The cards that may answer (host order; a card being moved to a new
  // address answers from either), the replies that concern the exchange,
  // and its wait in ticks.
  Id Open(std::vector<std::uint32_t> peers, std::vector<ReplyCommand> commands, int ticks, OnReply onReply,
          OnExpired onExpired = {}, Resend resend = {});
  // The same with its deadline in the owner's units (a wait shorter than a tick).
  Id OpenUntil(std::vector<std::uint32_t> peers, std::vector<ReplyCommand> commands, std::int64_t deadline,
               OnReply onReply, OnExpired onExpired = {}, Resend resend = {});
  // A question that names no card: the replies of these commands from any
  // sender (never an "Error"), until the deadline in the owner's units.
  Id OpenFromAnyone(std::vector<ReplyCommand> commands, std::int64_t deadline, OnReply onReply,
                    OnExpired onExpired = {});
  std::int64_t Now() const { return now_(); }
  std::int64_t UnitsPerTick() const { return unitsPerTick_; }
  // How requests are told again, in the owner's units; by default never.
  void SetResend(ResendSchedule schedule) { resend_ = schedule; }
  void Close(Id id);
  void CloseAll();
  bool IsOpen(Id id) const { return open_.count(id) != 0; }
  std::size_t Count() const { return open_.size(); }

  // Whether some open exchange waits for this card (by its address).
  bool Expects(std::uint32_t sender) const;
  // Hands the reply to the exchanges that take it, in the order they were
  // opened; true when at least one did. A handler may open and close
  // exchanges, or run a nested loop.
  bool Deliver(ReplyCommand command, std::string_view fields, std::uint32_t sender);
  // Tells again the requests that are due, then ends the exchanges whose
  // wait is over, each with its OnExpired.
  void Expire();
  // Ends every exchange now, each with its OnExpired.
  void ExpireAll();
  // The earliest deadline or resend, in the owner's units; none without exchanges.
  std::int64_t NextDeadline() const;
  // The requests told again so far, in all.
  std::uint64_t Resent() const { return resent_; }

 private:
  struct Exchange {
    std::vector<std::uint32_t> peers;
    std::vector<ReplyCommand> commands;
    std::int64_t deadline;
    OnReply onReply;
    OnExpired onExpired;
    Resend resend;
    std::int64_t nextResend = 0;  // 0: none (answered, or not to be resent)
    int resends = 0;
    bool anyone = false;
    bool Takes(ReplyCommand command, std::uint32_t sender) const;
  };

  void EndAll(std::int64_t now);
  void ResendDue(std::int64_t now);

  std::function<std::int64_t()> now_;
  std::int64_t unitsPerTick_;
  Id next_ = 1;
  std::map<Id, Exchange> open_;
  ResendSchedule resend_;
  std::uint64_t resent_ = 0;
};

}  // namespace corvane
