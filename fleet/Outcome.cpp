// SPDX-License-Identifier: GPL-3.0-or-later
#include "fleet/Outcome.h"

namespace corvane {

namespace {

// A row ties an outcome to its word and class. Words must differ from one another, since
// OutcomeFromWord takes the first row that fits.
struct Entry {
  CardOutcome outcome;
  const char* word;
  OutcomeClass kind;
  const char* part = nullptr;  // the word carries a part of its own, named so in the word list
};

using enum CardOutcome;
constexpr OutcomeClass S = OutcomeClass::Success, K = OutcomeClass::Skipped, F = OutcomeClass::Failure;

// The order of the rows is the order of OutcomeWordList. An outcome without a row would have an
// empty word and count as a failure, so a new CardOutcome needs a row here.
constexpr Entry kTable[] = {
    {Done, "done", S},
    {Verified, "verified", S},
    {Unchanged, "unchanged", S},
    {Written, "written", S},
    {Read, "read", S},
    {Matches, "matches", S},
    {Answered, "answered", S},
    {Provisioned, "provisioned", S},
    {SkippedOtherProduct, "skipped: other product", K},
    {SkippedNewerVersion, "skipped: newer version", K},
    {SkippedUnorderedVersion, "skipped: version not comparable", K},
    {SkippedAlreadyAtVersion, "skipped: already at version", K, "V"},
    {NoResponse, "no response", F},
    {Refused, "refused", F},
    {UnreadableReply, "unreadable reply", F},
    {NeverFetched, "never fetched", F},
    {Stalled, "stalled", F},
    {Interrupted, "interrupted", F},
    {OtherName, "refused the file name", F},
    {Unconfirmed, "unconfirmed", F},
    {BackUnchanged, "back but version unchanged", F},
    {NotBack, "not back", F},
    {NotBackAt, "not back at", F, "ADDRESS"},
    {FetchedNotVerified, "fetched, not verified", F},
    {ReadBackDiffers, "written, read back differs", F},
    {Differs, "differs", F},
    {NetworkUnreachable, "network unreachable", F},
    {NoRoute, "no route to host", F},
    {NotPermitted, "sending not permitted", F},
    {NotFound, "not found", F},
    {AddressInUse, "address in use", F},
    {DuplicateInPlan, "duplicate in the plan", F},
    {NotReached, "not reached", OutcomeClass::NotReached},
};

const Entry* Find(CardOutcome o) {
  for (const Entry& e : kTable)
    if (e.outcome == o) return &e;
  return nullptr;
}

}  // namespace

OutcomeClass ClassOf(CardOutcome outcome) {
  const Entry* e = Find(outcome);
  return e ? e->kind : OutcomeClass::Failure;
}

bool EndedWell(CardOutcome outcome) {
  const OutcomeClass c = ClassOf(outcome);
  // NotReached is not a failure, yet does not end well either: such a card is still to be done.
  return c == OutcomeClass::Success || c == OutcomeClass::Skipped;
}

std::string OutcomeWord(CardOutcome outcome, std::string_view part) {
  const Entry* e = Find(outcome);
  if (!e) return {};
  // A word with a part needs one given: with an empty `part` it would end in a space, and
  // OutcomeFromWord would not take it back.
  if (e->part) return std::string(e->word) + " " + std::string(part);
  return e->word;
}

bool OutcomeCarriesPart(CardOutcome outcome) {
  const Entry* e = Find(outcome);
  return e && e->part;
}

std::optional<CardOutcome> OutcomeFromWord(std::string_view word, std::string* part) {
  for (const Entry& e : kTable) {
    if (e.part) {
      const std::string_view lead = e.word;
      // At least one character must follow the space. For "not back at ADDRESS" the lead is 11
      // characters, the space is at index 11 and the part starts at 12.
      if (word.size() > lead.size() + 1 && word.substr(0, lead.size()) == lead && word[lead.size()] == ' ') {
        if (part) *part = std::string(word.substr(lead.size() + 1));
        return e.outcome;
      }
      // The bare word without its part is no match. "not back" has a row of its own, compared
      // whole, so it cannot swallow "not back at ADDRESS".
      continue;
    }
    if (word == e.word) return e.outcome;
  }
  return std::nullopt;
}

CardOutcome UnsentOutcome(SendError why) {
  switch (why) {
    case SendError::NetworkUnreachable: return NetworkUnreachable;
    case SendError::HostUnreachable: return NoRoute;
    case SendError::NotPermitted: return NotPermitted;
    // None means the question went out and stayed unanswered, so it ends as NoResponse, like
    // Other.
    case SendError::None:
    case SendError::Other: break;
  }
  return NoResponse;
}

std::string OutcomeWordList() {
  std::string out;
  for (const Entry& e : kTable) {
    out += e.word;
    // Here `part` is the placeholder's name: "skipped: already at version V".
    if (e.part) out += std::string(" ") + e.part;
    out += "\n";
  }
  return out;
}

namespace {

struct Meaning {
  // The character as it stands in the code, '1' and not the number 1.
  char code;
  const char* brief;
  const char* full;
};

constexpr Meaning kMeanings[] = {
    {'1', "packet format", "the packet format"},
    {'2', "account or password", "the account or the password"},
};

const Meaning* MeaningOf(char code) {
  for (const Meaning& m : kMeanings)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace

std::string ErrorMeaning(char code) {
  const Meaning* m = MeaningOf(code);
  return m ? m->brief : std::string();
}

std::string ErrorMeaningInFull(char code) {
  const Meaning* m = MeaningOf(code);
  return m ? m->full : std::string();
}

}  // namespace corvane
