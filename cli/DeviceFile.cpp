// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/DeviceFile.h"

#include <algorithm>
#include <map>

#include "devices/Csv.h"
#include "devices/DeviceFile.h"

namespace corvane::cli {

namespace {
// Enough to find the lines; a file of a thousand cards is not listed whole.
constexpr std::size_t kMostPlaces = 6, kMostAccounts = 5;

// The pointers lead into the caller's device list, which must stay alive and unchanged while the
// groups are in use.
struct AccountCards {
  std::string account;
  std::vector<const DeviceArg*> cards;
};

// The cards that name an account, by account in the order first named;
// those that name `except` are left out.
std::vector<AccountCards> ByAccount(const std::vector<DeviceArg>& devices, const std::string* except) {
  std::vector<AccountCards> groups;
  for (const DeviceArg& d : devices) {
    // A card without an account conflicts with no other, so it is in no group.
    if (d.account.empty() || (except && d.account == *except)) continue;
    auto it = std::find_if(groups.begin(), groups.end(), [&](const AccountCards& g) { return g.account == d.account; });
    if (it == groups.end()) it = groups.insert(groups.end(), AccountCards{d.account, {}});
    it->cards.push_back(&d);
  }
  return groups;
}

// The one file every card of the groups comes from, if there is one.
const std::string* OneFile(const std::vector<AccountCards>& groups) {
  const std::string* file = nullptr;
  for (const auto& g : groups)
    for (const DeviceArg* d : g.cards) {
      // A card from an argument has no file, so a single one is enough to give null, as are two
      // different files.
      if (d->file.empty() || (file && *file != d->file)) return nullptr;
      file = &d->file;
    }
  return file;
}

// Where one account's cards stand: "lines 2-4, 6" within the one file,
// else "a.csv lines 2-3, b.csv line 7, 198.18.0.11" (a card of no file by
// its address).
std::string Places(const AccountCards& g, bool oneFile) {
  struct Place {
    std::string file;
    std::vector<std::pair<int, int>> runs;  // lines first to last
    std::string address;                    // a card of no file
  };
  std::vector<Place> places;
  std::size_t items = 0, cardsShown = 0;
  for (const DeviceArg* d : g.cards) {
    Place* last = places.empty() ? nullptr : &places.back();
    const bool sameFile = last && last->address.empty() && !d->file.empty() && last->file == d->file;
    if (sameFile && last->runs.back().second + 1 == d->line) {
      last->runs.back().second = d->line;  // the run goes on
    } else if (items == kMostPlaces) {
      break;
    } else if (sameFile) {
      last->runs.push_back({d->line, d->line});
      ++items;
    } else {
      places.push_back(d->file.empty() ? Place{{}, {}, d->Name()} : Place{d->file, {{d->line, d->line}}, {}});
      ++items;
    }
    ++cardsShown;
  }
  std::string out;
  for (const Place& p : places) {
    if (!out.empty()) out += ", ";
    if (!p.address.empty()) {
      out += p.address;
      continue;
    }
    if (!oneFile) out += EscapedLocal(p.file) + " ";
    out += p.runs.size() == 1 && p.runs[0].first == p.runs[0].second ? "line " : "lines ";
    for (std::size_t i = 0; i < p.runs.size(); ++i) {
      out += (i ? ", " : "") + std::to_string(p.runs[i].first);
      if (p.runs[i].second != p.runs[i].first) out += "-" + std::to_string(p.runs[i].second);
    }
  }
  if (const std::size_t more = g.cards.size() - cardsShown)
    out += " and " + std::to_string(more) + (more == 1 ? " more card" : " more cards");
  return out;
}

std::string AccountsAndPlaces(const std::vector<AccountCards>& groups, bool oneFile) {
  std::string out;
  for (std::size_t i = 0; i < groups.size() && i < kMostAccounts; ++i)
    out += (i ? ", " : "") + QuotedExcerpt(Latin1ToUtf8(groups[i].account)) + " (" + Places(groups[i], oneFile) + ")";
  // With seven accounts, five are written out and the text ends in "and 2 more accounts".
  if (groups.size() > kMostAccounts) {
    const std::size_t more = groups.size() - kMostAccounts;
    out += " and " + std::to_string(more) + (more == 1 ? " more account" : " more accounts");
  }
  return out;
}
}  // namespace

Option DeviceFileOption() {
  return {"--devices", "FILE",
          "also the cards of a device file: CSV with the header\naddress,account[,host name][,mac] (as discover --save\n"
          "writes it; never a password; a line with a MAC and no\naddress names its card by its MAC), or a plain "
          "list of\naddresses, one per line; may be given again"};
}

std::optional<std::vector<DeviceArg>> GatherDevices(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                                    std::string& error) {
  std::vector<DeviceArg> devices;
  // The same card twice is a mistake, wherever it stands. Cards of one
  // address are one card unless both name a MAC, each its own (new cards
  // at their factory address).
  std::map<std::string, std::string> byMac;                         // MAC -> who named it
  std::map<IPv4Bytes, std::vector<std::pair<std::string, std::string>>> byAddress;  // (MAC, who)
  const auto add = [&](DeviceArg d, std::string where) {
    const std::string mac = d.mac.empty() ? std::string() : MacKey(d.mac).value_or(d.mac);
    if (!mac.empty()) {
      const auto [it, fresh] = byMac.emplace(mac, where);
      if (!fresh) {
        error = where + ": " + EscapedLocal(d.mac) + " is named twice (first by " + it->second + ")";
        return false;
      }
    }
    if (!d.NamedByMac()) {
      auto& named = byAddress[d.address];
      for (const auto& [theirs, who] : named)
        if (mac.empty() || theirs.empty()) {
          error = where + ": " + FormatIPv4(d.address) + " is named twice (first by " + who + ")";
          return false;
        }
      named.emplace_back(mac, where);
    }
    devices.push_back(std::move(d));
    return true;
  };
  for (const std::string& text : deviceArgs) {
    const auto d = ParseDevice(text, error);
    if (!d || !add(*d, "the argument " + EscapedLocal(text))) return std::nullopt;
  }
  for (const std::string& path : args.Values("--devices")) {
    DeviceFileRules rules;
    rules.cardsByMac = true;
    const auto entries = ReadDeviceFile(path, rules, error);
    if (!entries) return std::nullopt;
    for (const auto& e : *entries) {
      if (!add(DeviceArg{e.address, e.account, e.hostName, e.mac, path, e.line},
               EscapedLocal(path) + ": line " + std::to_string(e.line)))
        return std::nullopt;
    }
  }
  if (devices.empty()) {
    error = args.Has("--devices") ? "the device file names no card" : "needs DEVICE or --devices FILE";
    return std::nullopt;
  }
  return devices;
}

std::optional<std::string> DifferentAccountsMessage(const std::vector<DeviceArg>& devices) {
  const auto groups = ByAccount(devices, nullptr);
  if (groups.size() < 2) return std::nullopt;
  const std::string* file = OneFile(groups);
  return (file ? EscapedLocal(*file) + ": its cards" : std::string("the cards")) + " have different accounts: " +
         AccountsAndPlaces(groups, file != nullptr) + "; a batch is served with one (--batch-account)";
}

std::optional<std::string> BatchAccountOverridesMessage(const std::vector<DeviceArg>& devices,
                                                        const std::string& batchAccount) {
  const auto groups = ByAccount(devices, &batchAccount);
  if (groups.empty()) return std::nullopt;
  const std::string* file = OneFile(groups);
  return "--batch-account " + QuotedExcerpt(batchAccount) + " overrides the accounts of " +
         (file ? EscapedLocal(*file) : std::string("the cards")) + ": " + AccountsAndPlaces(groups, file != nullptr);
}

}  // namespace corvane::cli
