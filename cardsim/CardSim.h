// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Simulated cards on the device protocol: each answers as a card does, from
// its own address, and fetches commanded files over TFTP. Every request is
// written to a JSON Lines log for the tests to assert on.
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cardsim/SnmpCommands.h"
#include "cardsim/ConfigCommands.h"
#include "cardsim/TftpClient.h"
#include "platform/EventLoop.h"
#include "platform/UdpSocket.h"
#include "platform/Wire.h"

namespace corvane::sim {

struct CardFaults {
  bool silent = false;        // never answers
  bool noHostField = false;   // Discover reply without the host name field
  int dropEvery = 0;          // drops every n-th reply
  int delayMs = 0;            // answers this late
  std::optional<std::string> error;  // answers every request but Discover with "Error" and this code ("" too)
  bool malformed = false;     // replies end before a required field
  bool neverFetch = false;    // accepts an Upgrade command but never fetches
  bool dropFirstCommand = false;  // the first Upgrade command is lost on the way in
  bool loseOk = false;        // fetches after an Upgrade command, but its "OK" never arrives
  bool ignoreWrites = false;  // answers SetConfigure "OK" but keeps its old values
  std::string fetchName;      // fetches this name instead of the one it was told
  TftpFaults tftp;
};

// What a card does once it fetched a firmware image whole with the checksum
// it was told: by default nothing (it keeps its version).
struct AfterFetch {
  bool takeVersion = false;  // runs the version the image names from then on
  int rebootMs = 0;          // answers nothing this long first, as while it restarts
  bool gone = false;         // never answers again
};

struct Card {
  std::uint32_t ip = 0;
  int prefix = 24;
  std::string mac, version, model, host, account = "admin", password = "lilacfox";
  CardFaults faults;
  AfterFetch afterFetch;
  std::int64_t silentUntilMs = 0;  // restarting after a fetch
  int replies = 0;
  bool commandDropped = false;  // dropFirstCommand has taken its one
  std::unique_ptr<TftpClient> fetch;
  CardSnmp snmp;
  CardConfig config;
};

class Simulator {
 public:
  Simulator(IEventLoop& loop, std::FILE* log);
  // Reads the description; returns an error text, or empty on success.
  std::string Load(const nlohmann::json& description);
  bool Open(std::uint16_t port, std::uint32_t bindIp, std::uint16_t tftpPort);
  std::size_t CardCount() const { return cards_.size(); }
  // The first card fetches a file now, as after an Upgrade command.
  void FetchNow(std::uint32_t serverIp, std::uint16_t serverPort, const std::string& name);
  // Where fetched files are stored, as DIR/<card address>/<name>; none: not stored.
  void StoreFetchedFiles(std::string directory) { storeDirectory_ = std::move(directory); }
  // A fetch runs, or one that ended still acknowledges its final block.
  bool Fetching() const;
  void LogSummary();

 private:
  void OnReadable();
  void Handle(const std::string& text, std::uint32_t fromIp, std::uint16_t fromPort, std::uint32_t toIp);
  void Reply(Card& card, const std::string& text, std::uint32_t ip, std::uint16_t port);
  // SNMPv3, SetSNMPv3 and ResetSNMPv3 (SnmpCommands.cpp); false for other commands.
  bool HandleSnmpCommand(Card& card, const std::string& command, const std::string& text, std::uint32_t ip,
                         std::uint16_t port);
  // Configure, SetConfigure and Reset (ConfigCommands.cpp); false for other commands.
  bool HandleConfigCommand(Card& card, const std::string& command, const std::vector<std::string>& fields,
                           std::uint32_t ip, std::uint16_t port);
  // The Upgrade command, firmware or configuration file (TransferCommands.cpp);
  // false for other commands.
  bool HandleTransferCommand(Card& card, const std::string& command, const std::vector<std::string>& fields,
                             std::uint32_t ip, std::uint16_t port);
  std::string Store(const Card& card, const std::string& file, const std::string& content);
  void StartFetch(Card& card, std::uint32_t serverIp, std::uint16_t serverPort, const std::string& file,
                  bool hasChecksum, long checksum);
  void TakeImage(Card& card, const std::string& content);
  void Log(nlohmann::json entry);
  // Whether a card of that address has that MAC.
  bool HoldsPair(std::uint32_t ip, const std::string& mac) const;

  IEventLoop& loop_;
  std::FILE* log_;
  UdpSocket socket_;
  IEventLoop::Handle watch_ = 0;
  std::uint16_t tftpPort_ = kTftpPort;
  std::string storeDirectory_;
  std::vector<std::unique_ptr<Card>> cards_;
  std::vector<std::unique_ptr<TftpClient>> dallying_;  // fetches ended, their final acknowledgement repeated on demand
  std::uint64_t requests_ = 0, repliesSent_ = 0;
};

}  // namespace corvane::sim
