// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one vocabulary of how a card's turn in a fleet ended. Every front end
// takes its words from here: the command line's lines, JSON, reports and
// exit status, the window's row texts. A word once written to a report is
// read back by --retry-from, so words are never renamed.
#include <optional>
#include <string>
#include <string_view>

#include "platform/UdpSocket.h"

namespace corvane {

enum class CardOutcome {
  // Successes
  Done,            // a transfer fetched whole (no --verify)
  Verified,        // back with the image's version; or a write read back as wanted
  Unchanged,       // the card held the values already; nothing was written
  Written,         // written; what was written cannot be read back (SNMPv3 keys)
  Read,            // config get, snmpv3 get
  Matches,         // config check
  Answered,        // identify
  Provisioned,     // given what its plan's row names, and read back so (at its new address)
  // Skipped: left out before anything was sent, the card not fitting
  SkippedOtherProduct,
  SkippedNewerVersion,
  SkippedUnorderedVersion,
  SkippedAlreadyAtVersion,  // its word carries the version
  // Failures
  NoResponse,       // no answer to the request (or to the pre-flight question)
  Refused,          // answered "Error" (its code in the result)
  UnreadableReply,  // answered, but with a reply that could not be read
  NeverFetched,     // answered the Upgrade command, never asked for the file in its wait
  Stalled,          // stopped acknowledging its fetch (the block in the result)
  Interrupted,      // its transfer was cut by a stop
  OtherName,        // asked for another file than it was told
  Unconfirmed,      // every block sent; the final acknowledgement never came
  BackUnchanged,    // answers after its transfer with its old version
  NotBack,          // silent after its transfer
  NotBackAt,        // written a new address, and not heard there in its wait (its word carries the address)
  FetchedNotVerified,  // fetched, but the run stopped before it was seen back
  ReadBackDiffers,  // written, but the card reads back otherwise
  Differs,          // config check
  NetworkUnreachable, NoRoute, NotPermitted,  // the system would not send to it
  NotFound,         // a card named by its MAC that nobody answered for
  AddressInUse,     // the address it was to get is another card's already
  DuplicateInPlan,  // another row of its plan names its MAC or its address too
  // Never begun: the run stopped first, or its values were not for it
  NotReached,
};

enum class OutcomeClass { Success, Skipped, Failure, NotReached };
OutcomeClass ClassOf(CardOutcome outcome);
// Nothing to retry: a success or a skip. --retry-from takes the others.
bool EndedWell(CardOutcome outcome);

// The word of an outcome: "done", "never fetched", "skipped: already at
// version 2.05", "not back at 198.18.0.51". Two words carry a part of
// their own, `part`: the card's version, the address it was given.
std::string OutcomeWord(CardOutcome outcome, std::string_view part = {});
// The way back; `part` gets the version or address of a word that carries one.
std::optional<CardOutcome> OutcomeFromWord(std::string_view word, std::string* part = nullptr);
// Whether the outcome's word carries a part of its own.
bool OutcomeCarriesPart(CardOutcome outcome);

// A card the system would not send to (Unreachable(why)): its outcome,
// whose word is its line ("no route to host"); NoResponse for another why.
CardOutcome UnsentOutcome(SendError why);

// Every word, for the help texts and the manual page, one per line.
std::string OutcomeWordList();

// What is known of a card's "Error" code by its first byte: "packet format"
// for 1, "account or password" for 2, as the command line's lines say it;
// empty for any other.
std::string ErrorMeaning(char code);
// The same in the window's sentences: "the packet format", "the account or
// the password".
std::string ErrorMeaningInFull(char code);

}  // namespace corvane
