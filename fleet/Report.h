// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The report of a fleet run: per card its address and account, the outcome,
// the file and its checksum (transfers), and when its turn started and
// ended; JSON or CSV by the file's extension. Every report written here is
// read back by --retry-from, which takes the cards that did not end well.
// Never a password.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fleet/FleetCard.h"
#include "fleet/Outcome.h"

namespace corvane {

using ReportClock = std::chrono::system_clock;

struct CardReport {
  IPv4Bytes address{};  // 0.0.0.0 for a card named by its MAC alone
  std::string account;  // wire bytes
  std::string mac;      // the MAC the card was named with, if any (wire bytes)
  CardOutcome outcome = CardOutcome::NotReached;
  std::string version;   // skipped: already at version V
  int error = 0;         // refused: the number of the card's "Error" answer (ReportedError)
  std::string file;      // the file's path as given (bytes, shown as Latin-1 like every text)
  std::optional<std::int32_t> checksum;  // as the Upgrade command announces it
  std::optional<ReportClock::time_point> start, end;  // none for a card not reached
  std::optional<int> block;  // stalled: the last block the card acknowledged (JSON only)
  int resends = 0;           // requests told again for want of an answer (JSON only)

  std::string Word() const { return OutcomeWord(outcome, version); }
};

// What a report keeps of a card's "Error" code: its number ("-1" is -1,
// "99999" 99999); a code that is no number, as ever, its first byte's value
// ("x" is 120), and none 0.
int ReportedError(std::string_view code);

enum class ReportFormat { Json, Csv };
// By the name's extension: .json or .csv, in any case. Nothing, with error,
// for another: the command refuses it before anything is sent.
std::optional<ReportFormat> ReportFormatOf(const std::string& path, std::string& error);

// JSON: an array of objects {address, account, outcome, error, file,
// checksum, start, end, resends} (and block for a stalled card, mac for a
// card named with one), null where a card has none (a report without
// resends reads as none; the address of a card named by its MAC alone).
// CSV: that header (and a last column mac when a card has one), then a line
// per card, fields quoted where they hold a separator, a quote or a line
// break. Times are UTC,
// "2024-05-01T12:34:56.789Z".
std::string FormatReport(const std::vector<CardReport>& cards, ReportFormat format);
// Nothing, with error naming the card ("card 3: ", JSON) or the line
// ("line 4: ", CSV), for anything FormatReport would not have written.
std::optional<std::vector<CardReport>> ParseReport(std::string_view text, ReportFormat format, std::string& error);

// The file replaced whole, or left as it was (false, error set).
bool WriteReport(const std::string& path, const std::vector<CardReport>& cards, std::string& error);
std::optional<std::vector<CardReport>> ReadReport(const std::string& path, std::string& error);

// The cards that did not end well (neither a success nor a skip), in the
// report's order: what --retry-from runs again.
std::vector<FleetCard> CardsToRetry(const std::vector<CardReport>& cards);
// ReadReport then CardsToRetry; error starts with the path.
std::optional<std::vector<FleetCard>> RetryCards(const std::string& path, std::string& error);

// A report kept up to date while a run goes on: checked (written with every
// card not reached) before anything is sent, then rewritten whole, safely,
// each time a card ends, so that a run killed halfway keeps every card that
// ended.
class ReportFile {
 public:
  // Nothing, with error, when the name is no report's or the file cannot be
  // created or written.
  static std::optional<ReportFile> Create(const std::string& path, std::vector<CardReport> cards, std::string& error);
  // Card `index` ended so; false, with error, when the file could not be rewritten.
  bool Update(std::size_t index, const CardReport& card, std::string& error);
  const std::vector<CardReport>& Cards() const { return cards_; }
  const std::string& Path() const { return path_; }

 private:
  ReportFile(std::string path, std::vector<CardReport> cards) : path_(std::move(path)), cards_(std::move(cards)) {}
  std::string path_;
  std::vector<CardReport> cards_;
};

}  // namespace corvane
