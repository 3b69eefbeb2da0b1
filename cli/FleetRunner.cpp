// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/FleetRunner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/StopSignals.h"

namespace corvane::cli {

namespace {
// The progress line is looked at this often, and redrawn only when it changed.
constexpr int kProgressMs = 100;
}  // namespace

std::string CardWord(const CardResult& r) {
  if (r.outcome == CardOutcome::Refused) {
    if (!r.answer.empty()) return "refused (answered \"" + Printable(r.answer) + "\")";
    return RefusedText(r.codeText);
  }
  return Printable(OutcomeWord(r.outcome, r.version));
}

std::string CardWordPlain(const CardResult& r) {
  if (r.outcome == CardOutcome::Refused && r.answer.empty()) return RefusedText(r.codeText, false);
  return CardWord(r);
}

ExitStatus NothingToRetry(const Arguments& args, Streams io, const std::string& invocation) {
  io.err << invocation << ": every card of " << EscapedLocal(args.Value("--retry-from").value_or("the report"))
         << " ended well; nothing to retry\n";
  return ExitStatus::Done;
}

void PrintDryRun(const FleetArgs& fleet, const std::string& first, const std::vector<std::string>& then, Streams io) {
  io.out << "Dry run: nothing is sent.\n";
  for (const FleetCard& c : fleet.cards) {
    io.out << Printable(c.Name()) << ", account \"" << Printable(c.account) << "\", password ********:\n  "
           << first << "\n";
    for (const std::string& line : then) io.out << "  " << line << "\n";
  }
}

nlohmann::ordered_json DifferencesJson(const std::vector<FieldDifference>& d) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const FieldDifference& x : d) {
    const auto value = [&](const std::string& text) {
      if (x.number) return nlohmann::ordered_json(std::stoll(text));
      return nlohmann::ordered_json(Latin1ToUtf8(text));
    };
    out.push_back({{"field", x.field}, {"card", value(x.card)}, {"wanted", value(x.wanted)}});
  }
  return out;
}

nlohmann::ordered_json CardJson(const FleetCard& card, const CardResult& r) {
  // A card named by its MAC: where it was found (null: nowhere), and its MAC.
  const auto address = card.NamedByMac() ? r.foundAt : std::optional<IPv4Bytes>(card.address);
  nlohmann::ordered_json j = {{"address", address ? nlohmann::ordered_json(FormatIPv4(*address)) : nullptr},
                              {"outcome", Latin1ToUtf8(OutcomeWord(r.outcome, r.version))}};
  if (card.NamedByMac()) j["mac"] = Latin1ToUtf8(card.mac);
  // A refusal's code: its number, else its text as the line shows it.
  if (r.outcome == CardOutcome::Refused && r.answer.empty()) {
    if (const auto n = ErrorCodeNumber(r.codeText)) j["error"] = *n;
    else j["error"] = Latin1ToUtf8(r.codeText.substr(0, kShownErrorCode));
  }
  if (r.block) j["block"] = *r.block;
  j["resends"] = r.resends;
  return j;
}

namespace {
bool CreateReportOf(const FleetArgs& args, const std::string& file, std::optional<std::int32_t> checksum,
                    std::optional<ReportFile>& report, std::string& error) {
  if (!args.report) return true;
  std::vector<CardReport> cards;
  for (const FleetCard& c : args.cards) {
    CardReport r;
    r.address = c.address;
    r.account = c.account;
    r.mac = c.mac;
    r.file = file;
    r.checksum = checksum;
    cards.push_back(r);
  }
  report = ReportFile::Create(*args.report, std::move(cards), error);
  return report.has_value();
}
}  // namespace

bool CreateReport(const FleetArgs& args, const IFleetJob& job, std::optional<ReportFile>& report, std::string& error) {
  return CreateReportOf(args, job.ReportedFile(), job.ReportedChecksum(), report, error);
}

bool CreateReport(const FleetArgs& args, std::optional<ReportFile>& report, std::string& error) {
  return CreateReportOf(args, {}, std::nullopt, report, error);
}

ExitStatus RunFleetJob(Runtime& runtime, IFleetJob& job, const FleetArgs& args, ReportFile* report,
                       const FleetOutput& output, Streams io, const std::string& invocation,
                       std::vector<CardResult>& results) {
  const auto began = std::chrono::steady_clock::now();
  const StopSignals signals;
  FleetRun run(runtime.Network(), job, args.cards, args.rules);
  run.KeepReport(report);
  const bool showProgress = ::isatty(STDERR_FILENO) == 1;
  std::string shown;  // the progress line on the terminal now
  const auto clearProgress = [&] {
    if (!shown.empty()) io.err << "\r\033[K" << std::flush;
    shown.clear();
  };
  run.onCardEnded = [&](std::size_t i) {
    const CardResult& r = run.Results()[i];
    const FleetCard& card = run.Cards()[i];
    clearProgress();
    for (const std::string& note : r.notes) io.err << Printable(card.Name()) << ": " << note << "\n";
    // One card named alone that several cards answer for: the command was
    // wrong (exit 2), and its note says so; no card's line.
    const bool wrong = args.single && r.sharedAddress;
    const auto line = output.line ? output.line(card, r) : std::optional<std::string>(CardWord(r));
    if (line && !wrong) (output.linesOnStderr ? io.err : io.out) << Printable(card.Name()) << " " << *line << "\n";
    io.out << std::flush;
    io.err << std::flush;
  };
  bool toldStop = false;
  const auto progress = runtime.Loop().StartTimer(kProgressMs, [&] {
    if (!showProgress || run.Over()) return;
    const IFleetJob::Activity a = run.Activity();
    char line[200];
    int n = std::snprintf(line, sizeof line, "%zu of %zu cards ended", run.EndedCount(), run.Cards().size());
    if (a.fetching || a.waiting)
      n += std::snprintf(line + n, sizeof line - std::size_t(n), ", %d fetching, %d waited for", a.fetching, a.waiting);
    if (a.watching) std::snprintf(line + n, sizeof line - std::size_t(n), ", %d watched", a.watching);
    if (line == shown) return;
    shown = line;
    io.err << "\r\033[K" << shown << std::flush;
  });
  run.Start();
  runtime.RunUntil([&] {
    if (StopRequested() && !run.Stopping() && !run.Over()) {
      run.Stop();
      clearProgress();
      if (!toldStop) {
        toldStop = true;
        io.err << invocation << ": stopping: no new card is " << output.verb;
        if (!CutRequested() && run.Running() > 0) io.err << "; the cards under way go on (Ctrl-C again cuts them)";
        io.err << "\n" << std::flush;
      }
    }
    if (CutRequested() && !run.Cutting() && !run.Over()) run.Cut();
    return run.Over();
  });
  runtime.Loop().StopTimer(progress);
  clearProgress();
  results = run.Results();

  bool left = false;
  for (const CardResult& r : results) left = left || r.outcome == CardOutcome::NotReached;
  if (left && run.Stopped() != FleetStop::None)
    io.err << invocation << ": no new card was " << output.verb << " after " << FleetStopText(run.Stopped()) << "\n";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  io.err << invocation << ": " << run.Summary(seconds) << "\n";

  ExitStatus status = ExitStatus::Done;
  for (const CardResult& r : results)
    if (!EndedWell(r.outcome)) status = ExitStatus::Failed;
  // One card named by an address that several cards answer for: the
  // command was wrong, nothing was written.
  if (args.single && !results.empty() && results.front().sharedAddress) status = ExitStatus::BadArguments;
  if (!run.ReportError().empty()) {
    io.err << invocation << ": " << run.ReportError() << "\n";
    status = ExitStatus::Failed;
  }
  return status;
}

}  // namespace corvane::cli
