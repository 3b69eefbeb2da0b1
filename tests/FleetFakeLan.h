// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A LAN in memory for the fleet layer's tests: the virtual loop, the
// exchanges, the card traffic and an endpoint whose datagrams go to fake
// cards instead of a socket. Each card decodes the request, logs it and
// answers after its delay; a card told to fetch drives the transfer as the
// TFTP server would tell of it (accepted, progress, completed, abandoned).
// Faults per card: silent, "Error", slow, never fetches, stalls, gone after
// its fetch, back with its old version, ignores writes, unreadable replies.
// A request to the limited broadcast (or a /24's directed broadcast)
// reaches every card, and each takes it as the simulator's cards do (a
// Discover always, a request that names a card only when it names its
// address and, when it carries one, its MAC); one to an address reaches the
// first card there. A card written a new address moves there.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fleet/FleetRun.h"
#include "operations/CardTraffic.h"
#include "operations/Exchanges.h"
#include "operations/ProtocolEndpoint.h"
#include "platform/VirtualEventLoop.h"

namespace corvane::test {

// A request as a card received it.
struct FakeRequest {
  std::int64_t at = 0;  // loop time
  std::uint32_t to = 0;
  std::string command;
  std::vector<std::string> fields;  // after the command word; SetSNMPv3's keys as one last field
};

struct CardFaults {
  bool silent = false;        // answers nothing at all
  std::string error;          // answers every request but Discover "Error" with this code
  int replyMs = 20;           // how long each answer takes
  bool neverFetches = false;  // "OK" to Upgrade, then never asks for the file
  std::optional<int> stallAfter;  // acknowledges this many blocks of its fetch, then no more
  bool goneAfterFetch = false;    // silent for good once it has the file
  int goneLaterMs = -1;           // silent for good this long after its fetch
  bool keepsVersion = false;      // back after its restart with its old version
  bool ignoresWrites = false;     // "OK" to SetConfigure and SetSNMPv3, nothing kept
  bool unreadable = false;        // replies that end before a field every reader needs
  std::vector<std::string> deaf;  // commands it does not answer (Discover, Upgrade, ...)
  std::string fetchName;          // asks for this file instead of the one it was told
  bool loseFinalAck = false;      // the final block's acknowledgement never reaches the server
  SendError unsent = SendError::None;  // what the system says of every send to it
  int moveAfterMs = 0;        // takes a new address this long after its write (silent meanwhile); -1: never
};

struct FakeCard {
  std::uint32_t ip = 0;  // host order
  std::string mac, version = "2.00", model = "QUIVA-1", host, account = "admin", password = "pw";
  std::array<std::string, 28> config;  // the Configure reply's fields, as wire texts
  std::string engineId = "8000A1B2", context = "public";
  std::array<std::string, 8> users = {"admin", "", "", "", "", "", "", ""};
  std::array<int, 8> levels{};
  CardFaults faults;
  int fetchStartMs = 100;  // from the Upgrade command to the read request
  int blocks = 4;          // of the file
  int blockMs = 100;       // per acknowledged block
  int giveUpMs = 2500;     // a silent fetch's retransmissions, until the server gives up
  int restartMs = 3000;    // silent after the fetch, then up with the new firmware

  // What happened to it.
  std::vector<FakeRequest> requests;
  bool fetched = false;
  std::int64_t fetchedAt = -1;  // when its fetch completed
  std::int64_t silentUntil = 0;
  bool gone = false;

  std::vector<const FakeRequest*> Requests(const std::string& command) const;
  // The first request of any kind, or of these commands; none: -1.
  std::int64_t FirstRequestAt(const std::vector<std::string>& commands = {}) const;
  bool Got(const std::string& command) const { return !Requests(command).empty(); }
};

class FleetFakeLan {
 public:
  // Every card's Discover, Configure, SNMPv3 and Upgrade (and the TFTP
  // effects) on `loop`; exchanges expire every `tickMs` as a front end's
  // tick expires them.
  explicit FleetFakeLan(int tickMs = 50);
  ~FleetFakeLan();
  FleetFakeLan(const FleetFakeLan&) = delete;
  FleetFakeLan& operator=(const FleetFakeLan&) = delete;

  // 198.18.0.(10 + n), MAC 00:C0:B7:00:00:(10 + n), host "ups-(10 + n)",
  // a configuration of 28 fields with its own address.
  FakeCard& AddCard(int n);
  // The same card at another address (host order), as new cards at their
  // factory address.
  FakeCard& AddCardAt(int n, std::uint32_t ip);
  FakeCard& Card(int n) { return *cards_.at(std::size_t(n)); }
  const FakeCard& Card(int n) const { return *cards_.at(std::size_t(n)); }
  std::size_t Cards() const { return cards_.size(); }
  // The fleet as a front end names it: each card's address and account.
  std::vector<FleetCard> Fleet() const;

  // Once, after `ms`.
  void After(int ms, std::function<void()> call);
  // Every request to any card, in order.
  const std::vector<FakeRequest>& Requests() const { return requests_; }

  VirtualEventLoop loop;
  Exchanges exchanges{[this] { return loop.NowMs(); }, 1000};
  CardTraffic traffic;
  ProtocolEndpoint endpoint{loop, traffic};
  FleetNetwork network;
  // What a card that fetched runs after its restart.
  std::string imageVersion = "2.10";
  // The report's clock: the loop's, from a fixed day.
  static ReportClock::time_point WallAt(std::int64_t ms);

 private:
  SendResult Transmit(std::string_view encoded, std::uint32_t ip);
  void Answer(FakeCard& card, const FakeRequest& r);
  void Reply(FakeCard& card, const std::string& text);
  void Fetch(FakeCard& card, const std::string& name);
  void Move(FakeCard& card);
  void Acknowledge(FakeCard& card, int block);
  bool Effect(const TftpEffect& e);

  std::deque<std::unique_ptr<FakeCard>> cards_;
  std::vector<FakeRequest> requests_;
  IEventLoop::Handle tick_ = 0;
};

}  // namespace corvane::test
