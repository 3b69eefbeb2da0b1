// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every command that talks to cards runs on: one event loop, one
// protocol endpoint, the exchanges (timed in milliseconds, any number at
// once), where the cards' replies and fetches go, and, for the transfers,
// the TFTP server. The fleet layer's jobs run on it as they run on the
// window's.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "fleet/FleetRun.h"
#include "operations/CardTraffic.h"
#include "operations/DiscoverRound.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "operations/Subnets.h"
#include "platform/PosixEventLoop.h"
#include "tftp/TftpSocket.h"

namespace corvane::cli {

// How long a read that went to the limited broadcast without a MAC waits,
// after its answer, for another card of the same address to answer too.
inline constexpr std::int64_t kSharerListenMs = 500;

// --local ADDR, for the commands whose requests go by the classful rule.
Option LocalOption();
// Takes --local when given: one of this PC's usable addresses, as discover
// takes it; false, with why, for another. Every runtime made afterwards
// judges every card against it, and works on its network alone.
bool TakeLocalOption(const Arguments& args, std::string& error);
// The first entry of `subnets` whose address reads as `local`; none for
// another, with error "--local SHOWN is not one of this PC's addresses:"
// and the addresses the table holds (SHOWN: `local` as the command writes it).
std::optional<std::size_t> FindLocal(const std::vector<SubnetEntry>& subnets, const std::string& local,
                                     const std::string& shown, std::string& error);

// Requests for a card go by the classful rule, judged against a local
// address chosen per card: the --local one, else this PC's address on the
// interface whose network holds the card, else the one the route to the
// card leaves from; with none (no route), straight to the card.
class Runtime : private ITftpHost, private IReplySink {
 public:
  Runtime();
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // On a system-chosen port of bindIp (host order; 0: any address).
  bool OpenEndpoint(std::uint32_t bindIp = 0);
  // The TFTP server: on the inherited socket when there is one, else on `port`.
  enum class TftpOpen { Ok, InUse, NotPermitted, Failed };
  TftpOpen OpenTftp(std::optional<int> inheritedFd, std::uint16_t port);

  PosixEventLoop& Loop() { return loop_; }
  ProtocolEndpoint& Endpoint() { return endpoint_; }
  Exchanges& Waits() { return exchanges_; }
  TftpSocket& Tftp() { return tftp_; }
  CardTraffic& Traffic() { return traffic_; }
  FleetNetwork& Network() { return network_; }
  // The local networks this runtime works on, read once as it was made:
  // this PC's, or the --local one's alone.
  const std::vector<SubnetEntry>& Subnets() const { return subnets_; }
  // The Discover round that finds cards named by their MAC: on every local
  // network (the --local one's alone when given), or where SetRound says.
  DiscoverRound& Round() { return *round_; }
  void SetRound(std::vector<RoundSend> sends);

  // Runs the loop until `done` says so; it is asked after every tick (every
  // `tickMs`) and whenever something arrived. Each tick ends the waits that
  // ran out and tells again what is due. The TFTP server keeps its own
  // timer, at its next deadline.
  void RunUntil(const std::function<bool()>& done, int tickMs = 20);

 private:
  // IReplySink: to the traffic, then the wait is looked at.
  void OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) override;
  // ITftpHost
  void OnTftpEffect(const TftpEffect& effect) override;
  std::optional<std::string> ServedPath(std::uint32_t ip, std::string_view name) override;

  std::optional<IPv4Bytes> LocalFor(const IPv4Bytes& card);

  PosixEventLoop loop_;
  Exchanges exchanges_;
  CardTraffic traffic_;
  ProtocolEndpoint endpoint_;
  TftpSocket tftp_;
  FleetNetwork network_;
  std::function<void()> arrived_;
  const std::vector<SubnetEntry> subnets_;
  std::map<IPv4Bytes, std::optional<IPv4Bytes>> locals_;
  std::unique_ptr<DiscoverRound> round_;
};

// A round's sends on these networks: the limited broadcast out of each
// address's interface and the network's directed broadcast.
std::vector<RoundSend> RoundSends(const std::vector<SubnetEntry>& networks);

}  // namespace corvane::cli
