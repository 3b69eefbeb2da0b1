// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Fleet.h"

#include <algorithm>

#include "cli/Credentials.h"
#include "cli/DeviceFile.h"
#include "cli/Report.h"
#include "cli/StopSignals.h"
#include "devices/Csv.h"
#include "devices/DeviceList.h"

namespace corvane::cli {

namespace {

const SecretSource kBatchPassword{"batch password", "CORVANE_BATCH_PASSWORD", "--batch-password-file",
                                  "Batch password: "};

// A whole number from lo to hi given to an option; nothing, with error, else.
std::optional<int> Count(const std::string& option, const std::string& text, int lo, int hi, std::string& error) {
  const bool digits = !text.empty() && text.size() <= 6 && text.find_first_not_of("0123456789") == std::string::npos;
  const int n = digits ? std::stoi(text) : -1;
  if (n < lo || n > hi) {
    error =
        option + " " + EscapedLocal(text) + " is not a number from " + std::to_string(lo) + " to " + std::to_string(hi);
    return std::nullopt;
  }
  return n;
}

}  // namespace

bool IsFleet(const Arguments& args, std::size_t deviceCount) {
  return deviceCount > 1 || args.Has("--devices") || args.Has("--retry-from");
}

// "12x" goes to devices because it begins with a digit and has no "=", so GatherDevices can refuse
// it as a card. "name=a@b" goes to rest unless ParseDevice accepts it. Both lists keep the order
// given.
void SplitDevices(const std::vector<std::string>& positionals, std::vector<std::string>& devices,
                  std::vector<std::string>& rest) {
  for (const std::string& p : positionals) {
    std::string ignored;
    // A card, or what looks like one (its mistake is told as a card's); the
    // rest is FIELD=VALUE, even a value that holds an "@".
    const bool looksLikeCard = p.find('=') == std::string::npos && (p.find('@') != std::string::npos ||
                                                                    (!p.empty() && p[0] >= '0' && p[0] <= '9'));
    (ParseDevice(p, ignored) || looksLikeCard ? devices : rest).push_back(p);
  }
}

std::vector<Option> FleetOptions(const FleetLimits& limits) {
  std::vector<Option> options = {
      DeviceFileOption(),
      {"--batch-account", "NAME", "the account of every card that names none (ACCOUNT@, or\nthe device file's column)"},
      SecretFileOption(kBatchPassword),
      {"--parallel", "N",
       "up to N cards at once, 1 to " + std::to_string(limits.parallelMost) + " (default " +
           std::to_string(limits.parallelDefault) + ")"},
      {"--first", "N", "a canary: the first N cards before any other; when one of\nthem fails, no other card is asked"},
      {"--max-failures", "K", "ask no new card after K cards failed"},
  };
  if (limits.report) {
    options.push_back(ReportOption());
    options.push_back(RetryFromOption());
  }
  return options;
}

// The batch password comes last, so a prompt appears only once everything else has been accepted.
std::optional<FleetRequest> ReadFleet(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                      const FleetLimits& limits, bool password, std::string& error) {
  FleetRequest r;
  r.parallel = limits.parallelDefault;
  r.dryRun = args.Has("--dry-run");
  const struct {
    const char* option;
    int* into;
    int lo, hi;
  } counted[] = {
      {"--parallel", &r.parallel, 1, limits.parallelMost},
      {"--first", &r.first, 1, 65536},
      {"--max-failures", &r.maxFailures, 1, 65536},
  };
  // An option not given leaves its default. For first and maxFailures that is 0, which FleetRun
  // takes as no canary and no limit; 0 itself cannot be given.
  for (const auto& c : counted)
    if (const auto text = args.Value(c.option)) {
      const auto n = Count(c.option, *text, c.lo, c.hi, error);
      if (!n) return std::nullopt;
      *c.into = *n;
    }
  if (const auto report = args.Value("--report")) {
    if (!ReportFormatOf(*report, error)) return std::nullopt;
    r.report = *report;
  }
  if (const auto same = ReportOverwritesRetry(args)) {
    error = *same;
    return std::nullopt;
  }
  if (const auto retry = args.Value("--retry-from")) {
    if (!deviceArgs.empty() || args.Has("--devices")) {
      error = "--retry-from takes its cards from the report; no DEVICE or --devices with it";
      return std::nullopt;
    }
    auto devices = RetryDevices(*retry, error);
    if (!devices) return std::nullopt;
    r.devices = std::move(*devices);
  } else {
    auto devices = GatherDevices(args, deviceArgs, error);
    if (!devices) return std::nullopt;
    r.devices = std::move(*devices);
  }
  const std::string account = args.Value("--batch-account").value_or("");
  if (account.size() > kMaxAccount) {
    error = "--batch-account is longer than 16 characters";
    return std::nullopt;
  }
  // Unsigned, so that bytes from 0x80 up are not negative and mistaken for control characters.
  for (unsigned char c : account)
    if (c < 0x20 || c == 0x7F) {
      error = "--batch-account holds a control character";
      return std::nullopt;
    }
  for (DeviceArg& d : r.devices)
    if (d.account.empty()) d.account = account;
  // A dry run, or a retry with nothing left, leaves the password empty without asking for it.
  if (password && !r.dryRun && !r.devices.empty()) {
    const auto secret = ObtainSecret(kBatchPassword, args, error);
    if (!secret) return std::nullopt;
    r.password = *secret;
  }
  return r;
}

// parallel is at least 1, since with 0 Fill would start no card and Run would never end.
FleetRun::FleetRun(Runtime& runtime, std::size_t cards, const FleetRequest& request, Work work)
    : runtime_(runtime),
      count_(cards),
      parallel_(std::max(1, request.parallel)),
      first_(std::max(0, request.first)),
      maxFailures_(request.maxFailures),
      work_(std::move(work)),
      began_(cards, false) {}

// With 10 cards, first 2 and parallel 4, cards 0 and 1 begin and Fill returns at next_ 2 until
// both have ended. If both went well, cards 2 to 5 begin together; if one failed, card 2 never
// begins.
void FleetRun::Fill() {
  while (stop_ == Stop::None && next_ < count_ && running_ < parallel_) {
    // Past the canary only once every canary card has ended, all of them well.
    if (first_ > 0 && next_ == std::size_t(first_)) {
      if (running_ > 0) return;
      if (canaryFailed_) {
        stop_ = Stop::CanaryFailed;
        return;
      }
    }
    // Counted before the work is called, since the work may call ended before it returns.
    const std::size_t i = next_++;
    began_[i] = true;
    ++running_;
    auto ended = [this, i, done = false](bool ok) mutable {
      // A second call through the same callback would lower running_ twice and let too many cards
      // run.
      if (done) return;
      done = true;
      --running_;
      if (!ok) {
        ++failures_;
        if (i < std::size_t(first_)) canaryFailed_ = true;
        if (maxFailures_ > 0 && failures_ >= maxFailures_ && stop_ == Stop::None) stop_ = Stop::TooManyFailures;
      }
      // The next card begins from the loop, not from inside this one's handler.
      runtime_.Loop().Post([this] { Fill(); });
    };
    work_(i, std::move(ended));
  }
}

void FleetRun::Run() {
  // Ctrl-C or SIGTERM: no new card; the exchanges under way end within their
  // waits, and the command prints and reports what it knows.
  const StopSignals signals;
  Fill();
  // A failed canary ends the wait only after the posted Fill has set stop_. With no cards at all
  // the condition holds at once.
  runtime_.RunUntil([this] {
    if (StopRequested() && stop_ == Stop::None) stop_ = Stop::Asked;
    return running_ == 0 && (next_ >= count_ || stop_ != Stop::None);
  });
}

// The words complete a sentence such as "no new card was asked after ...".
std::string FleetRun::StopText() const {
  switch (stop_) {
    case Stop::CanaryFailed: return "a card of the first ones (--first) failed";
    case Stop::TooManyFailures: return "--max-failures was reached";
    case Stop::Asked: return "it was asked to stop";
    case Stop::None: break;
  }
  return {};
}

}  // namespace corvane::cli
