// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConfigRead.h"

#include <memory>
#include <sstream>

#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "devices/DeviceList.h"

namespace corvane::cli {

namespace {

// Cards read at once: each holds one exchange of a few seconds.
constexpr std::size_t kReadsAtOnce = 32;

// Puts lead before each line, so a text of several lines still names its card on every one. A
// final line break adds no extra line, and an empty text prints nothing.
void SayLines(std::ostream& err, const std::string& lead, const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) err << lead << line << "\n";
}

}  // namespace

// The session hands itself to the operation twice, as its host and as its editor, so both the
// progress calls and the request for the edit arrive in this class.
ConfigSession::ConfigSession(Runtime& runtime, Streams io, std::string invocation)
    : runtime_(runtime),
      io_(io),
      invocation_(std::move(invocation)),
      operation_(runtime.Waits(), runtime.Endpoint(), *this, *this, ErrorReplies::EndTheExchange) {
  operation_.ListenForSharers(kSharerListenMs);
}

ExitStatus ConfigSession::Run(const CardAccess& card, Edit edit) {
  edit_ = std::move(edit);
  // Cleared before Start, because a session can run more than once: an outcome or answer left from
  // the last run would end the wait below at once.
  refused.reset();
  outcome_.reset();
  answer_.reset();
  operation_.Start(FixedCard(card));
  runtime_.RunUntil([this] { return outcome_.has_value() || answer_.has_value(); });
  // Checked first, since an answer can end the wait while outcome_ is still empty; the operation
  // is then abandoned and outcome_ is not touched.
  if (answer_) {
    operation_.Abandon();
    io_.err << invocation_ << ": the card answered \"" << Printable(*answer_) << "\"\n";
    return ExitStatus::Failed;
  }
  // A refusal of the edit takes precedence over the outcome and brings its own message and exit
  // status.
  if (refused) {
    refused->To(io_.err, invocation_);
    return refused->status;
  }
  if (outcome_->result == ConfigurationOutcome::SharedAddress) {
    io_.err << invocation_ << ": " << SharedAddressText(card.address) << "\n";
    return ExitStatus::BadArguments;
  }
  const Said said = Tell(*outcome_);
  said.To(io_.err, invocation_);
  return said.status;
}

void ConfigSession::ConfigurationRead() {
  // At once: the command line's editor needs no tick to open.
  runtime_.Loop().Post([this] { operation_.Edit(); });
}

void ConfigSession::ConfigurationAnswered(const std::string& word) { answer_ = word; }

void ConfigSession::Ended(const ConfigurationOutcome& outcome) { outcome_ = outcome; }

ConfigurationEdit ConfigSession::EditConfiguration(const DeviceConfig& read) {
  // Each call of the editor starts without a refusal, so one from an earlier call cannot decide
  // the result.
  refused.reset();
  return edit_(read);
}

// Calls onRead once per card, in the order of cards, with nothing for a card that was not read. A
// batch must end completely before its cards are reported and the next one starts: 70 cards go as
// 32, 32 and 6.
void ReadConfigurations(const std::vector<DeviceArg>& cards, const std::string& password, Streams io,
                        const OnRead& onRead) {
  Runtime runtime;
  if (!runtime.OpenEndpoint()) {
    for (std::size_t i = 0; i < cards.size(); ++i) {
      io.err << FormatIPv4(cards[i].address) << ": cannot open the protocol endpoint\n";
      onRead(i, std::nullopt);
    }
    return;
  }
  // One reader per card: a cancelling editor that keeps what it was shown.
  struct Reader : ConfigurationOperation::Host, IConfigurationEditor {
    explicit Reader(Runtime& r) : operation(r.Waits(), r.Endpoint(), *this, *this, ErrorReplies::EndTheExchange) {
      operation.ListenForSharers(kSharerListenMs);
    }
    void ConfigurationWaiting(bool) override {}
    void ConfigurationRead() override { operation.Edit(); }
    void ConfigurationAnswered(const std::string&) override {}
    void Ended(const ConfigurationOutcome& o) override { outcome = o; }
    ConfigurationEdit EditConfiguration(const DeviceConfig& c) override {
      read = c;
      return {};
    }
    ConfigurationOperation operation;
    std::optional<ConfigurationOutcome> outcome;
    std::optional<DeviceConfig> read;
  };
  for (std::size_t first = 0; first < cards.size(); first += kReadsAtOnce) {
    const std::size_t count = std::min(kReadsAtOnce, cards.size() - first);
    // Each operation holds references to its Reader, so the readers live on the heap, where a
    // growing vector does not move them.
    std::vector<std::unique_ptr<Reader>> readers;
    std::vector<std::string> why(count);
    for (std::size_t i = 0; i < count; ++i) {
      readers.push_back(std::make_unique<Reader>(runtime));
      std::string error;
      const auto card = AccessOf(cards[first + i], password, error);
      if (!card) {
        // The reader stays in the list to keep its index equal to the card's, and gets an outcome
        // at once, as the wait below needs one from every reader.
        why[i] = error;
        readers.back()->outcome = ConfigurationOutcome{ConfigurationOutcome::NotSent};
        continue;
      }
      readers.back()->operation.Start(FixedCard(*card));
    }
    runtime.RunUntil([&] {
      for (const auto& r : readers)
        if (!r->outcome) return false;
      return true;
    });
    for (std::size_t i = 0; i < count; ++i) {
      const Reader& r = *readers[i];
      const std::string lead = FormatIPv4(cards[first + i].address) + ": ";
      // Success is judged by the kept configuration, not by the outcome, because the reader's edit
      // is empty even when the read went well.
      if (!r.read) {
        std::ostringstream said;
        if (why[i].empty()) Tell(*r.outcome).To(said, "not read");
        SayLines(io.err, lead, why[i].empty() ? said.str() : why[i]);
      }
      onRead(first + i, r.read);
    }
  }
}

}  // namespace corvane::cli
