// SPDX-License-Identifier: GPL-3.0-or-later
// The Upgrade command as a card takes it: "OK", then a TFTP fetch of the
// named file (firmware with its checksum, or a configuration file) from the
// requester's port 69, from the card's own address. What was fetched is
// logged with its digests and, when asked, stored for the tests to compare.
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "cardsim/CardSim.h"
#include "wire/Framing.h"
#include "wire/Md5.h"
#include "wire/Crc32.h"
#include "wire/FirmwareImage.h"
#include "cardsim/SimText.h"

namespace corvane::sim {

using nlohmann::json;

namespace {

std::string Hex(const std::uint8_t* p, std::size_t n) {
  static const char* k = "0123456789abcdef";
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += k[p[i] >> 4], s += k[p[i] & 15];
  return s;
}

// A requested name as a file name of the store: never a path out of it.
std::string StoreName(const std::string& name) {
  std::string out;
  for (char c : name) out += (c == '/' || c == '\0') ? '_' : c;
  if (out.empty() || out == "." || out == "..") out = "_" + out;
  return out;
}

}  // namespace

bool Simulator::HandleTransferCommand(Card& card, const std::string& command, const std::vector<std::string>& fields,
                                      std::uint32_t ip, std::uint16_t port) {
  if (command != "Upgrade" || fields.size() < 3) return false;
  const bool firmware = fields.size() >= 4;
  const long checksum = firmware ? std::strtol(fields[3].c_str(), nullptr, 10) : 0;
  Log({{"event", "upgrade"},
       {"card", IPv4ToText(card.ip)},
       {"file", LogText(fields[2])},
       {"kind", firmware ? "firmware" : "configuration"},
       {"okLost", card.faults.loseOk},
       {"fetches", !card.faults.neverFetch}});
  if (!card.faults.loseOk) Reply(card, std::string(kReplyTag) + "\tUpgrade\tOK\t", ip, port);
  const std::string& name = card.faults.fetchName.empty() ? fields[2] : card.faults.fetchName;
  if (!card.faults.neverFetch) StartFetch(card, ip, tftpPort_, name, firmware, checksum);
  return true;
}

std::string Simulator::Store(const Card& card, const std::string& file, const std::string& content) {
  if (storeDirectory_.empty()) return {};
  const std::string dir = storeDirectory_ + "/" + IPv4ToText(card.ip);
  ::mkdir(dir.c_str(), 0755);
  const std::string path = dir + "/" + StoreName(file);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), std::streamsize(content.size()));
  return out ? path : std::string();
}

void Simulator::TakeImage(Card& card, const std::string& content) {
  const AfterFetch& a = card.afterFetch;
  if (!a.takeVersion && !a.rebootMs && !a.gone) return;
  json entry{{"event", "afterFetch"}, {"card", IPv4ToText(card.ip)}, {"oldVersion", LogText(card.version)}};
  if (a.takeVersion) {
    const std::string version =
        ReadFirmwareImageInfo(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()).version;
    if (!version.empty()) card.version = version;  // an image that names none leaves the card as it was
  }
  entry["version"] = LogText(card.version);
  entry["rebootMs"] = a.rebootMs;
  entry["gone"] = a.gone;
  if (a.gone) card.faults.silent = true;
  card.silentUntilMs = loop_.NowMs() + a.rebootMs;
  Log(entry);
}

void Simulator::StartFetch(Card& card, std::uint32_t serverIp, std::uint16_t serverPort, const std::string& file,
                           bool hasChecksum, long checksum) {
  if (card.fetch) return;  // already fetching
  const std::string me = IPv4ToText(card.ip);
  Card* c = &card;
  card.fetch = std::make_unique<TftpClient>(
      loop_, card.ip, serverIp, serverPort, file, card.faults.tftp,
      [this, c, me, file, hasChecksum, checksum](const FetchResult& r) {
        json entry{{"event", "fetched"}, {"card", me}, {"file", LogText(file)}, {"complete", r.complete}};
        bool taken = false;  // a firmware image whole, with the checksum it was told
        if (r.complete) {
          const std::uint32_t crc = Crc32(r.content.data(), r.content.size());
          const Md5Digest md5 = Md5Of(r.content.data(), r.content.size());
          entry["size"] = r.content.size();
          entry["crc32"] = crc;
          entry["md5"] = Hex(md5.data(), md5.size());
          if (hasChecksum) entry["checksumOk"] = std::int32_t(crc) == std::int32_t(checksum);
          if (const std::string stored = Store(*c, file, r.content); !stored.empty()) entry["stored"] = stored;
          taken = hasChecksum && std::int32_t(crc) == std::int32_t(checksum);
        } else {
          entry["error"] = r.error;
          entry["received"] = r.content.size();
        }
        Log(entry);
        if (taken) TakeImage(*c, r.content);
        // It stays a while to acknowledge a final block that comes again;
        // the card may take its next command meanwhile.
        std::erase_if(dallying_, [](const std::unique_ptr<TftpClient>& d) { return d->Over(); });
        if (!c->fetch->Over()) dallying_.push_back(std::move(c->fetch));
        c->fetch.reset();
      });
  Log({{"event", "fetching"}, {"card", me}, {"file", LogText(file)}});
  if (!card.fetch->Start()) {
    Log({{"event", "fetched"}, {"card", me}, {"file", LogText(file)}, {"complete", false}, {"error", "no socket"}});
    card.fetch.reset();
  }
}

}  // namespace corvane::sim
