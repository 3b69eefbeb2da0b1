// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetArgs.h"

#include <filesystem>

#include "cli/DeviceSources.h"
#include "cli/Runtime.h"
#include "devices/Csv.h"
#include "devices/DeviceList.h"

namespace corvane::cli {

const SecretSource kBatchPassword{"batch password", "CORVANE_BATCH_PASSWORD", "--batch-password-file",
                                  "Batch password: "};

SecretSource CardPassword(const FleetCard& card) {
  return {"password", "CORVANE_PASSWORD", "--password-file",
          "Password for " + (card.account.empty() ? "" : card.account + "@") + card.Name() + ": "};
}

std::optional<int> OptionNumber(const std::string& option, const std::string& text, int lo, int hi,
                                std::string& error) {
  // Digits only: no sign, no space, no hexadecimal, no trailing text.
  const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  const long long n = digits ? std::stoll(text) : -1;
  if (n < lo || n > hi) {
    error = option + " " + EscapedLocal(text) + " is not a number from " + std::to_string(lo) + " to " +
            std::to_string(hi);
    return std::nullopt;
  }
  return int(n);
}

bool ReadOptionNumber(const Arguments& args, const std::string& option, int lo, int hi, int& into,
                      std::string& error) {
  const auto text = args.Value(option);
  if (!text) return true;
  const auto n = OptionNumber(option, *text, lo, hi, error);
  if (!n) return false;
  into = *n;
  return true;
}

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
      SecretFileOption(CardPassword({})),
      {"--parallel", "N",
       "up to N cards at once, 1 to " + std::to_string(limits.parallelMost) + " (default " +
           std::to_string(limits.parallelDefault) + ")"},
      {"--first", "N",
       "a canary: the first N cards run their whole turn before\nany other; when one of them fails, no other card "
       "is asked"},
      {"--max-failures", "K", "ask no new card after K cards failed"},
      LocalOption(),
  };
  if (limits.report) {
    options.push_back(ReportOption());
    options.push_back(RetryFromOption());
  }
  return options;
}

std::optional<FleetArgs> ReadFleetOptions(const Arguments& args, const FleetLimits& limits, std::string& error) {
  FleetArgs r;
  if (!TakeLocalOption(args, error)) return std::nullopt;
  r.rules.parallel = limits.parallelDefault;
  r.dryRun = args.Has("--dry-run");
  r.json = args.Has("--json");
  if (!ReadOptionNumber(args, "--parallel", 1, limits.parallelMost, r.rules.parallel, error) ||
      !ReadOptionNumber(args, "--first", 1, 65536, r.rules.canary, error) ||
      !ReadOptionNumber(args, "--max-failures", 1, 65536, r.rules.maxFailures, error))
    return std::nullopt;
  if (const auto report = args.Value("--report")) {
    if (!ReportFormatOf(*report, error)) return std::nullopt;
    r.report = *report;
  }
  if (const auto same = ReportOverwritesRetry(args)) {
    error = *same;
    return std::nullopt;
  }
  return r;
}

bool TakeBatchAccount(const Arguments& args, FleetArgs& r, std::string& error) {
  const std::string account = args.Value("--batch-account").value_or("");
  if (account.size() > kMaxAccount) {
    error = "--batch-account is longer than 16 characters";
    return false;
  }
  for (unsigned char c : account)
    if (c < 0x20 || c == 0x7F) {
      error = "--batch-account holds a control character";
      return false;
    }
  for (FleetCard& c : r.cards)
    if (c.account.empty()) c.account = account;
  return true;
}

std::optional<FleetArgs> ReadFleetArgs(const Arguments& args, const std::vector<std::string>& deviceArgs,
                                       const FleetLimits& limits, bool password, std::string& error) {
  auto options = ReadFleetOptions(args, limits, error);
  if (!options) return std::nullopt;
  FleetArgs& r = *options;
  const auto retry = args.Value("--retry-from");
  if (retry) {
    if (!deviceArgs.empty() || args.Has("--devices")) {
      error = "--retry-from takes its cards from the report; no DEVICE or --devices with it";
      return std::nullopt;
    }
    auto cards = RetryCards(*retry, error);
    if (!cards) return std::nullopt;
    r.cards = std::move(*cards);
  } else {
    auto cards = GatherDevices(args, deviceArgs, error);
    if (!cards) return std::nullopt;
    r.cards = std::move(*cards);
  }
  r.single = r.cards.size() == 1 && !retry && !args.Has("--devices");
  if (!TakeBatchAccount(args, r, error)) return std::nullopt;
  if (r.single && args.Has(kBatchPassword.fileOption)) {
    error = "--batch-password-file is for several cards; one card uses its own password (--password-file)";
    return std::nullopt;
  }
  if (!r.single && args.Has("--password-file")) {
    error = "--password-file is for one DEVICE; several use --batch-password-file";
    return std::nullopt;
  }
  if (password && !ReadFleetPassword(args, r, error)) return std::nullopt;
  return options;
}

bool ReadFleetPassword(const Arguments& args, FleetArgs& r, std::string& error) {
  if (r.dryRun || r.cards.empty()) return true;
  const auto secret = ObtainSecret(r.single ? CardPassword(r.cards.front()) : kBatchPassword, args, error);
  if (!secret) return false;
  r.password = *secret;
  return true;
}

std::optional<std::string> ReportOverwritesRetry(const Arguments& args) {
  const auto report = args.Value("--report"), retry = args.Value("--retry-from");
  if (!report || !retry) return std::nullopt;
  std::error_code ec;
  const bool same = std::filesystem::exists(*report, ec) ? std::filesystem::equivalent(*report, *retry, ec)
                                                          : std::filesystem::absolute(*report, ec) ==
                                                                std::filesystem::absolute(*retry, ec);
  if (!same) return std::nullopt;
  return "--report " + QuotedExcerpt(*report) +
         " is the report --retry-from reads: it would keep only the retried cards; name another file";
}

Option ReportOption() {
  return {"--report", "FILE",
          "write a report, kept up to date as each card ends: per card\nits address, account, outcome, file, checksum, "
          "start and\nend (JSON or CSV by the name's extension)"};
}

Option RetryFromOption() {
  return {"--retry-from", "REPORT",
          "run again for the cards of an earlier report that did\nnot end well (neither succeeded nor were skipped)"};
}

}  // namespace corvane::cli
