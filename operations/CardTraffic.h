// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where what the cards send goes: the replies read by the protocol endpoint
// and the requests the TFTP server takes. Both front ends route through it,
// the window for its own operations and its fleet tools, the command line
// for its fleet jobs.
//
//   Discover   every open exchange that waits for it, and the discovery
//              (anyone may answer a Discover)
//   Upgrade    the transfer that runs the sending card ("OK" to its command)
//   Error      the transfer that runs the card and every exchange of that
//              card; dropped from a card nobody waits for
//   any other  the exchanges that wait for it
//   TFTP       a transfer's card's read request, progress and end go to
//              that transfer
//
// Transfers are looked up newest first: a transfer that a newer one took
// over only finishes the fetches it has under way.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/TransferEngine.h"
#include "tftp/TftpServer.h"

namespace corvane {

class CardTraffic : public IReplySink {
 public:
  // Exchanges and transfers are added by their owners and removed before
  // they go; each transfer counts time in its own units (`now`).
  void Add(Exchanges& exchanges);
  void Remove(Exchanges& exchanges);
  void Add(TransferEngine& engine, std::function<std::int64_t()> now);
  void Remove(TransferEngine& engine);

  // Discover replies, for the discovery.
  std::function<void(FieldReader& fields, std::uint32_t sender)> onDiscover;
  // A transfer's card said "OK" to its Upgrade command (the window's
  // controller counts it).
  std::function<void(TransferEngine& engine, std::uint32_t sender)> onUpgradeAccepted;
  // Who waited for an "Error" reply, as they stood when it came (before it
  // ended their waits): the transfer that runs its sender, and the
  // exchanges that expected it.
  struct ErrorWaiters {
    const TransferEngine* transfer = nullptr;
    std::vector<const Exchanges*> exchanges;
    bool Awaited(const Exchanges& e) const;
  };
  // An "Error" reply that somebody waited for (the window's controller
  // judges those its own operations waited for).
  std::function<void(FieldReader& fields, std::uint32_t sender, const ErrorWaiters& waiters)> onError;

  // IReplySink
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override;

  // The TFTP server's effect, to the transfer whose card it concerns; false
  // when no transfer runs that card.
  bool OnTftpEffect(const TftpEffect& effect);
  // The file the transfer that runs the card serves it under `name`.
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) const;
  // The newest transfer that runs the card, or none.
  TransferEngine* TransferOf(std::uint32_t ip) const;

 private:
  struct Transfer {
    TransferEngine* engine;
    std::function<std::int64_t()> now;
  };
  const Transfer* Find(std::uint32_t ip) const;

  std::vector<Exchanges*> exchanges_;
  std::vector<Transfer> transfers_;
};

}  // namespace corvane
