// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/FleetRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace corvane {

namespace {
// The smaller limit wins: 10 asked for and a job that serves 4 gives 4, while a job's default of
// INT_MAX leaves the rules as they are.
FleetRules AtOnce(FleetRules rules, int most) {
  rules.parallel = std::min(rules.parallel, most);
  return rules;
}
}  // namespace

CardResult SharedAddressResult(const IPv4Bytes& address) {
  CardResult r;
  r.sharedAddress = true;
  r.notes.push_back("several cards answer at " + FormatIPv4(address) + "; name one by its MAC");
  return r;
}

int ErrorNumber(const CardResult& r) { return ReportedError(r.codeText); }

// The sizes are taken from cards_, since the parameter has been moved from by then. The job's
// MostAtOnce() is asked here, before its Begin().
FleetRun::FleetRun(FleetNetwork& network, IFleetJob& job, std::vector<FleetCard> cards, FleetRules rules)
    : network_(network),
      job_(job),
      cards_(std::move(cards)),
      results_(cards_.size()),
      ended_(cards_.size(), false),
      looking_(cards_.size(), false),
      foundAt_(cards_.size()),
      tickets_(cards_.size(), 0),
      turns_(cards_.size()),
      scheduler_(network.loop, cards_.size(), AtOnce(rules, job.MostAtOnce()), [this](std::size_t i) { Begin(i); }) {
  // Cards named by one address, each with its own MAC (a device file's).
  std::map<IPv4Bytes, int> named;
  for (const FleetCard& c : cards_)
    if (!c.NamedByMac()) ++named[c.address];
  // Three cards named by one address get 2 each. A card named by its MAC gets 0 for now; Found
  // counts its sharers from the round's answers.
  for (const FleetCard& c : cards_) others_.push_back(c.NamedByMac() ? 0 : named[c.address] - 1);
  scheduler_.onOver = [this] {
    if (over_) return;
    over_ = true;
    job_.Finish();
    // Every card gets its one end: those never begun, not reached, in order.
    for (std::size_t i = 0; i < cards_.size(); ++i)
      if (!ended_[i]) {
        // These cards bypass End: they keep the default NotReached result, without times, and the
        // report is not updated for them.
        ended_[i] = true;
        if (onCardEnded) onCardEnded(i);
      }
    if (onOver) onOver();
  };
}

FleetRun::~FleetRun() { *alive_ = false; }

void FleetRun::Start() {
  if (started_) return;
  started_ = true;
  job_.Begin();
  scheduler_.Start();
}

// A card that has begun is in one of two states: it has a turn, which decides itself how to end,
// or it still waits for the round or for its address and is ended here. Cards not begun are left
// to the scheduler's onOver.
void FleetRun::Stop() {
  if (stopping_ || over_) return;
  stopping_ = true;
  scheduler_.StopNew(FleetStop::Asked);
  for (std::size_t i = 0; i < turns_.size(); ++i) {
    if (ended_[i]) continue;
    if (turns_[i]) turns_[i]->Stop();
    else if (looking_[i]) End(i, CardResult{});  // nothing was sent to it
  }
}

void FleetRun::Cut() {
  // Lets Cut() work without an earlier Stop(); after one, this call returns at once.
  Stop();
  if (cutting_ || over_) return;
  cutting_ = true;
  // An ended turn stays in turns_ until the loop destroys it, so ended_ has to be asked as well.
  for (std::size_t i = 0; i < turns_.size(); ++i)
    if (turns_[i] && !ended_[i]) turns_[i]->Cut();
}

std::size_t FleetRun::EndedCount() const {
  std::size_t n = 0;
  // When the run is over, ended_ is true for cards never begun too. With 20 cards of which 5
  // began, this still gives 5.
  for (std::size_t i = 0; i < ended_.size(); ++i) n += ended_[i] && scheduler_.Began(i);
  return n;
}

void FleetRun::Begin(std::size_t i) {
  // Taken before any way out of here, because End copies the start from results_ into the final
  // result.
  results_[i].start = network_.wallNow();
  if (auto judged = job_.Judged(i)) return End(i, std::move(*judged));
  if (cards_[i].NamedByMac()) {
    if (!network_.round) {
      CardResult r;
      r.outcome = CardOutcome::NotFound;
      r.notes.push_back("cards named by their MAC are not looked for here");
      return End(i, std::move(r));
    }
    looking_[i] = true;
    // The round may answer after this run is destroyed, or after Stop() has ended the card; the
    // copied alive_ and the two flags turn such a call into nothing.
    network_.round->WhenOver([this, i, alive = alive_] {
      if (*alive && looking_[i] && !ended_[i]) Found(i);
    });
    return;
  }
  BeginAt(i, cards_[i], others_[i]);
}

void FleetRun::BeginAt(std::size_t i, FleetCard card, int sharers) {
  card.sharers = sharers;
  if (sharers > 0) network_.endpoint.ReachByBroadcast(ToHostOrder(card.address));
  if (sharers == 0 || job_.KeepsSharedAddressesApart()) return BeginTurn(i, card);
  // One card of the address after the other; it begins from the loop.
  looking_[i] = true;
  foundAt_[i] = card.address;
  // Beginning through the loop lets tickets_[i] be stored before the turn can end; End needs the
  // ticket to pass the address on to the next card.
  tickets_[i] = turnsAt_.Take(ToHostOrder(card.address), [this, i, card, alive = alive_] {
    network_.loop.Post([this, i, card, alive] {
      if (*alive && looking_[i] && !ended_[i]) BeginTurn(i, card);
    });
  });
}

void FleetRun::BeginTurn(std::size_t i, const FleetCard& card) {
  looking_[i] = false;
  // The turn is stored before it is started, so a result that comes during Start() finds it in
  // place, and Stop() and Cut() can reach it.
  turns_[i] = job_.Turn(i, card, [this, i, alive = alive_](CardResult result) {
    if (*alive) End(i, std::move(result));
  });
  turns_[i]->Start();
}

void FleetRun::Found(std::size_t i) {
  const DiscoverRound& round = *network_.round;
  const std::vector<RoundAnswer> answers = round.WithMac(cards_[i].mac);
  CardResult missing;
  if (answers.empty()) {
    missing.outcome = CardOutcome::NotFound;
    missing.notes.push_back(round.Sent() ? "no card answered the Discover round with this MAC"
                                         : "the Discover round that looks for it could not be sent");
    return End(i, std::move(missing));
  }
  // Several answers from one address are accepted; a single differing address ends the card.
  for (const RoundAnswer& a : answers)
    if (a.address != answers.front().address) {
      // Two cards with one MAC, or one card on two addresses: which one is
      // meant cannot be told.
      missing.notes.push_back("its MAC answered from " + FormatIPv4(answers.front().address) + " and from " +
                              FormatIPv4(a.address) + "; nothing was sent to it");
      return End(i, std::move(missing));
    }
  FleetCard card = cards_[i];
  card.address = answers.front().address;
  card.mac = answers.front().identity.mac;  // as the card writes it, for every request
  foundAt_[i] = card.address;
  // The count includes the card itself: 3 cards at the address make 2 sharers, and 1 makes 0,
  // which begins at once.
  BeginAt(i, card, round.CardsAt(card.address) - 1);
}

void FleetRun::End(std::size_t i, CardResult result) {
  // The first result stands; a later one, such as a turn's answer after a stop, is dropped.
  if (ended_[i]) return;
  ended_[i] = true;
  looking_[i] = false;
  // Also reached by a card stopped while still queueing, so its ticket does not hold up the others
  // at that address.
  if (tickets_[i] && foundAt_[i]) turnsAt_.Give(ToHostOrder(*foundAt_[i]), tickets_[i]);
  tickets_[i] = 0;
  result.start = results_[i].start;
  result.end = network_.wallNow();
  // foundAt_ is also set for cards named by address that queued for their turn; those are not
  // reported as found.
  if (foundAt_[i] && cards_[i].NamedByMac()) result.foundAt = foundAt_[i];
  results_[i] = std::move(result);
  const CardResult& r = results_[i];
  if (report_) {
    std::string why;
    // Runs after results_[i] is stored, since ReportOf reads it from there. Only the first
    // failure's reason is kept, and later cards still try to update.
    if (!report_->Update(i, ReportOf(i), why) && reportError_.empty()) reportError_ = why;
  }
  // The account or the password was refused: the next card would be asked
  // with the same, and accounts may lock.
  if (r.outcome == CardOutcome::Refused && r.code == '2') scheduler_.StopNew(FleetStop::AccountRefused);
  scheduler_.StopNew(r.stopsNew);
  // The turn goes once its own handler is over.
  network_.loop.Post([this, i, alive = alive_] {
    if (*alive) turns_[i].reset();
  });
  // The scheduler first: whoever is told of the card then sees why new cards stopped.
  scheduler_.Ended(i, ClassOf(r.outcome));
  if (onCardEnded) onCardEnded(i);
}

CardReport FleetRun::ReportOf(std::size_t i) const {
  const CardResult& r = results_[i];
  CardReport c;
  c.address = cards_[i].address;
  c.account = cards_[i].account;
  c.mac = cards_[i].mac;
  c.outcome = r.outcome;
  c.version = r.version;
  if (r.outcome == CardOutcome::Refused) c.error = ErrorNumber(r);
  c.file = job_.ReportedFile();
  c.checksum = job_.ReportedChecksum();
  // A card never begun has no times, but one that began and ended not reached, as at a shared
  // address, keeps them.
  if (r.outcome != CardOutcome::NotReached || scheduler_.Began(i)) {
    c.start = r.start;
    c.end = r.end;
  }
  c.block = r.block;
  c.resends = r.resends;
  return c;
}

std::string FleetRun::Summary(double seconds) const {
  // Skips and refusals counted together, each kind in the vocabulary's order.
  std::map<CardOutcome, int> counts;
  for (const CardResult& r : results_) {
    CardOutcome o = r.outcome;
    // One kind stands in for all skips, so 2 of one and 1 of another are counted as "3 skipped".
    if (ClassOf(o) == OutcomeClass::Skipped) o = CardOutcome::SkippedOtherProduct;
    ++counts[o];
  }
  char time[32];
  // Below 9.95 one decimal cannot round up to "10.0": 9.94 gives "9.9 s", 9.95 gives "10 s" and
  // 41.3 gives "41 s".
  if (seconds < 9.95) std::snprintf(time, sizeof time, "%.1f s", seconds);
  else std::snprintf(time, sizeof time, "%.0f s", std::round(seconds));
  std::string out = std::to_string(cards_.size()) + (cards_.size() == 1 ? " card in " : " cards in ") + time + ":";
  bool first = true;
  for (const auto& [o, n] : counts) {
    // A count covers cards with different addresses, so a word that carries a part gets a general
    // phrase in place of one card's own.
    const std::string word = ClassOf(o) == OutcomeClass::Skipped ? "skipped"
                             : OutcomeCarriesPart(o)             ? OutcomeWord(o, "its new address")
                                                                 : OutcomeWord(o);
    out += (first ? " " : ", ") + std::to_string(n) + " " + word;
    first = false;
  }
  return out;
}

}  // namespace corvane
