// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/ProvisionPlan.h"

#include <map>
#include <set>

#include "devices/Csv.h"

namespace corvane {

namespace {

std::string At(const PlanRow& row) { return "line " + std::to_string(row.line) + ": "; }

std::string Lines(const std::vector<int>& lines) {
  std::string out = lines.size() == 1 ? "line " : "lines ";
  for (std::size_t i = 0; i < lines.size(); ++i)
    out += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ") + std::to_string(lines[i]);
  return out;
}

std::string Network(const SubnetEntry& e) {
  const IPv4Bytes m = PrefixMask(e.prefixLength);
  IPv4Bytes n{};
  // The host bits are cleared, so an entry ending in .77 with prefix 24 is written as .0/24.
  for (int i = 0; i < 4; ++i) n[std::size_t(i)] = e.address[std::size_t(i)] & m[std::size_t(i)];
  return FormatIPv4(n) + "/" + std::to_string(e.prefixLength);
}

std::string LocalNetworks(const std::vector<SubnetEntry>& locals) {
  if (locals.empty()) return "this PC has none";
  std::string out;
  for (const SubnetEntry& e : locals) out += (out.empty() ? "" : ", ") + Network(e);
  return out;
}

CardResult Ends(CardOutcome outcome, std::string note) {
  CardResult r;
  r.outcome = outcome;
  r.notes.push_back(std::move(note));
  return r;
}

// Why no card can be given the address; nothing when one can. A card out
// of reach of every local network is judged apart (`outside`).
std::optional<std::string> Unfit(const IPv4Bytes& a, const PlanRules& rules, bool& outside) {
  // Becomes true only for an address refused for its reach alone, the one refusal
  // --allow-unreachable can lift.
  outside = false;
  // First bytes of this-network (0), loopback (127), and multicast and reserved addresses (224 and
  // up).
  if (a[0] == 0 || a[0] == 127 || a[0] >= 224) return FormatIPv4(a) + " is no address a card can have";
  for (const SubnetEntry& e : rules.locals)
    if (e.address == a) return FormatIPv4(a) + " is this PC's own address";
  for (const SubnetEntry& e : rules.locals) {
    // Prefixes 31 and 32 leave no room for a network or broadcast address, so nothing is set aside
    // there.
    if (!HoldsAddress(e, a) || e.prefixLength > 30) continue;
    // Keeps the host bits alone: in a /24, 0 is the network and 255 the broadcast address.
    const std::uint32_t host = ToHostOrder(a) & ~ToHostOrder(PrefixMask(e.prefixLength));
    if (host == 0) return FormatIPv4(a) + " is the address of the network " + Network(e);
    if (host == ~ToHostOrder(PrefixMask(e.prefixLength)))
      return FormatIPv4(a) + " is the broadcast address of " + Network(e);
  }
  // A loop of its own, after the one above is done: an address must clear every local network that
  // holds it before one of them can accept it.
  for (const SubnetEntry& e : rules.locals)
    if (HoldsAddress(e, a)) return std::nullopt;
  outside = true;
  return FormatIPv4(a) + " lies outside every local network (" + LocalNetworks(rules.locals) +
         "): the card would be out of reach there";
}

const char* kAllowUnreachable = "; --allow-unreachable gives it all the same";

// Whether a card may be given the address by these rules.
bool Fits(const IPv4Bytes& a, const PlanRules& rules) {
  bool outside = false;
  return !Unfit(a, rules, outside) || (outside && rules.allowUnreachable);
}

}  // namespace

std::optional<AddressRange> ParseAddressRange(const std::string& text, std::string& error) {
  const auto dash = text.find('-');
  const auto first = dash == std::string::npos ? std::nullopt : ParseDottedQuad(text.substr(0, dash));
  const auto last = dash == std::string::npos ? std::nullopt : ParseDottedQuad(text.substr(dash + 1));
  if (!first || !last) {
    error = "--range " + EscapedLocal(text) + " is not FIRST-LAST, two IPv4 addresses (198.18.0.50-198.18.0.99)";
    return std::nullopt;
  }
  // Equal ends pass: they make a range of one address.
  if (ToHostOrder(*first) > ToHostOrder(*last)) {
    error = "--range " + EscapedLocal(text) + ": its first address comes after its last";
    return std::nullopt;
  }
  return AddressRange{*first, *last};
}

// Judges the plan by itself, without any card's answer. `judged`, `targets` and `fromRange` run
// parallel to `rows`, and CheckPlanAgainst relies on that. A duplicate goes to `judged`, to end
// that row; an address that cannot be given goes to `refusals`.
PlanFindings CheckPlan(const std::vector<PlanRow>& rows, const PlanRules& rules) {
  PlanFindings f;
  f.judged.resize(rows.size());
  f.targets.resize(rows.size());
  f.fromRange.resize(rows.size(), false);
  std::map<std::string, std::vector<std::size_t>> byMac;
  std::map<IPv4Bytes, std::vector<std::size_t>> byTarget;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PlanRow& row = rows[i];
    // Different spellings of one MAC meet under one key; a text MacKey cannot read stands for
    // itself.
    byMac[MacKey(row.mac).value_or(row.mac)].push_back(i);
    if (!row.ipAddress) continue;
    f.targets[i] = row.ipAddress;
    byTarget[*row.ipAddress].push_back(i);
    bool outside = false;
    if (const auto why = Unfit(*row.ipAddress, rules, outside); why && !(outside && rules.allowUnreachable))
      f.refusals.push_back(At(row) + *why + (outside ? kAllowUnreachable : ""));
  }
  // Each row of a pair is told of the others: which of them is meant
  // cannot be told.
  const auto others = [&](const std::vector<std::size_t>& group, std::size_t self) {
    std::vector<int> lines;
    for (const std::size_t k : group)
      if (k != self) lines.push_back(rows[k].line);
    return Lines(lines);
  };
  for (const auto& [mac, group] : byMac)
    if (group.size() > 1)
      for (const std::size_t i : group)
        f.judged[i] = Ends(CardOutcome::DuplicateInPlan, At(rows[i]) + others(group, i) + " names this MAC too");
  for (const auto& [target, group] : byTarget)
    if (group.size() > 1)
      for (const std::size_t i : group)
        if (!f.judged[i])
          f.judged[i] = Ends(CardOutcome::DuplicateInPlan,
                             At(rows[i]) + others(group, i) + " gives " + FormatIPv4(target) + " too");
  if (rules.range)
    for (const IPv4Bytes& end : {rules.range->first, rules.range->last}) {
      bool outside = false;
      const auto why = Unfit(end, rules, outside);
      // An end that is a network's or a broadcast address is no refusal here: the range is walked
      // with Fits, which passes over it.
      if (why && outside && !rules.allowUnreachable)
        f.refusals.push_back("--range: " + *why + kAllowUnreachable);
    }
  return f;
}

// Takes the findings CheckPlan made for the same rows and fills in what the Discover answers tell.
// The maps hold pointers into `answers`, for this call alone.
void CheckPlanAgainst(PlanFindings& f, const std::vector<PlanRow>& rows, const PlanRules& rules,
                      const std::vector<RoundAnswer>& answers) {
  const auto keyOf = [](const std::string& mac) { return MacKey(mac).value_or(mac); };
  std::map<IPv4Bytes, std::vector<const RoundAnswer*>> at;  // who answers where
  std::map<std::string, const RoundAnswer*> found;          // by MAC: where it answers
  for (const RoundAnswer& a : answers) {
    at[a.address].push_back(&a);
    // emplace keeps the first answer of a MAC heard from two addresses; `at` has both.
    found.emplace(keyOf(a.identity.mac), &a);
  }
  // The row's own card at the address does not count: a row may name the address its card already
  // has.
  const auto otherAt = [&](const IPv4Bytes& address, const std::string& mac) -> const RoundAnswer* {
    const auto it = at.find(address);
    if (it == at.end()) return nullptr;
    for (const RoundAnswer* a : it->second)
      if (keyOf(a->identity.mac) != keyOf(mac)) return a;
    return nullptr;
  };
  std::set<IPv4Bytes> taken;  // every address a row names, taken or not
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].ipAddress) taken.insert(*rows[i].ipAddress);
  // Addresses of the range are given out in order; one passed over is not free.
  std::uint64_t next = rules.range ? ToHostOrder(rules.range->first) : 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const PlanRow& row = rows[i];
    if (f.judged[i]) continue;
    const auto card = found.find(keyOf(row.mac));
    if (card == found.end()) {
      f.judged[i] = Ends(CardOutcome::NotFound, At(row) + "no card answered the Discover round with this MAC");
      continue;
    }
    if (row.ipAddress) {
      if (const RoundAnswer* other = otherAt(*row.ipAddress, row.mac))
        f.judged[i] = Ends(CardOutcome::AddressInUse, At(row) + FormatIPv4(*row.ipAddress) +
                                                          " is another card's address already (MAC " +
                                                          Printable(other->identity.mac) + ")");
      continue;
    }
    if (!rules.range) continue;  // it keeps its address
    const IPv4Bytes own = card->second->address;
    const std::uint64_t first = ToHostOrder(rules.range->first), last = ToHostOrder(rules.range->last);
    const bool ownInRange = ToHostOrder(own) >= first && ToHostOrder(own) <= last;
    // A card whose own address is named by some row, or shared with another card, goes on to the
    // search below.
    if (ownInRange && !taken.count(own) && !otherAt(own, row.mac) && Fits(own, rules)) {
      // Already at an address of the range, its own alone: it keeps it.
      f.targets[i] = own;
      f.fromRange[i] = true;
      taken.insert(own);
      continue;
    }
    std::optional<IPv4Bytes> given;
    // `next` outlives the row and also steps past the address given, so none is offered twice. It
    // has 64 bits, so a range up to the highest IPv4 address still ends. With a range of .50 to
    // .52, .50 named by a row and another card answering at .51, this row gets .52 and a later one
    // that needs an address finds none.
    for (; next <= last && !given; ++next) {
      const IPv4Bytes a = FromHostOrder(std::uint32_t(next));
      if (!taken.count(a) && !at.count(a) && Fits(a, rules)) given = a;
    }
    if (!given) {
      f.refusals.push_back(At(row) + "--range " + FormatIPv4(rules.range->first) + "-" +
                           FormatIPv4(rules.range->last) + " has no free address left for it");
      continue;
    }
    f.targets[i] = given;
    f.fromRange[i] = true;
    taken.insert(*given);
  }
}

}  // namespace corvane
