// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report of a batch (upgrade, upload-config): per card its address and
// account, the outcome, the file and its checksum, and when its turn started
// and ended; JSON or CSV by the file's extension. --retry-from REPORT takes
// back the cards that did not end done. Never a password.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/DeviceArgs.h"

namespace corvane::cli {

enum class CardOutcome {
  Done, NoResponse, Refused, Interrupted, NotReached, Verified, BackUnchanged, NotBack,
  Unchanged,          // config set: the card held the values already; nothing was written
  ReadBackDiffers,    // config set: written, but the card reads back otherwise
  Written,            // snmpv3 set-user: written (a key cannot be read back)
  OtherName,          // the card asked for another file than it was told to fetch
  Unconfirmed,        // every block sent; the final acknowledgement never came
  // upgrade: left out before anything was sent, the card not fitting the image
  SkippedOtherProduct, SkippedNewerVersion, SkippedUnorderedVersion,
  // The system would not send to the card at all (a route's or a firewall's
  // word, at once): nothing was asked of it.
  NetworkUnreachable, NoRoute, NotPermitted,
};

// "done", "no response", "refused", "interrupted", "not reached", "verified",
// "back but version unchanged", "not back", "unchanged", "written, read back
// differs", "written", "refused the file name", "unconfirmed", "skipped: other
// product", "skipped: newer version", "skipped: version not comparable",
// "network unreachable", "no route to host", "sending not permitted".
const char* OutcomeWord(CardOutcome outcome);
std::optional<CardOutcome> OutcomeFromWord(std::string_view word);
// Done, verified, unchanged or written: nothing to retry.
bool EndedDone(CardOutcome outcome);

using ReportClock = std::chrono::system_clock;

struct CardReport {
  IPv4Bytes address{};
  std::string account;  // wire bytes
  CardOutcome outcome = CardOutcome::NotReached;
  int error = 0;         // refused: the number of the card's "Error" answer
  std::string file;      // the file's path as given (bytes, shown as Latin-1 like every text)
  std::optional<std::int32_t> checksum;  // as the Upgrade command announces it
  std::optional<ReportClock::time_point> start, end;  // none for a card not reached
  int resends = 0;       // requests told again for want of an answer
};

// The outcome as the one line per card shows it: "refused (Error 2: account
// or password)", else the word.
std::string OutcomeText(const CardReport& card);

enum class ReportFormat { Json, Csv };
// By the name's extension: .json or .csv, in any case. Nothing, with error,
// for another: the command refuses it before anything is sent.
std::optional<ReportFormat> ReportFormatOf(const std::string& path, std::string& error);

// JSON: an array of objects {address, account, outcome, error, file,
// checksum, start, end, resends}, null where a card has none (a report
// without resends reads as none). CSV: that header, then a
// line per card. Times are UTC, "2024-05-01T12:34:56.789Z".
std::string FormatReport(const std::vector<CardReport>& cards, ReportFormat format);
// Nothing, with error naming the card ("card 3: ", JSON) or the line
// ("line 4: ", CSV), for anything FormatReport would not have written.
std::optional<std::vector<CardReport>> ParseReport(std::string_view text, ReportFormat format, std::string& error);

// The file replaced whole, or left as it was (false, error set).
bool WriteReport(const std::string& path, const std::vector<CardReport>& cards, std::string& error);
std::optional<std::vector<CardReport>> ReadReport(const std::string& path, std::string& error);

// The cards that did not end done, in the report's order, as DEVICE
// arguments (address and account): what --retry-from runs again.
std::vector<DeviceArg> CardsToRetry(const std::vector<CardReport>& cards);
// ReadReport then CardsToRetry; error starts with the path.
std::optional<std::vector<DeviceArg>> RetryDevices(const std::string& path, std::string& error);

// --report naming the very report --retry-from reads: refused (the message),
// since the new report would hold only the retried cards and lose the rest.
std::optional<std::string> ReportOverwritesRetry(const Arguments& args);

Option ReportOption();     // --report FILE
Option RetryFromOption();  // --retry-from REPORT

}  // namespace corvane::cli
