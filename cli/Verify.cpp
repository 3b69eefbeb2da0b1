// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Verify.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/Identify.h"
#include "cli/Output.h"
#include "cli/Preflight.h"
#include "cli/Runtime.h"
#include "cli/StopSignals.h"
#include "wire/Address.h"
#include "wire/FirmwareImage.h"

namespace corvane::cli {

namespace {

// A card is asked again this often while it is watched; deadlines and the
// progress line are looked at more often.
constexpr int kVerifyPollMs = 3000;
constexpr int kVerifyTickMs = 200;
// A card whose time ran out while later cards were served is still asked
// this many times, so that one lost datagram does not make it "not back".
constexpr int kLateCardAsks = 3;

struct Watched {
  std::size_t index;       // into results
  std::uint32_t ip;        // host order
  std::int64_t deadline;   // loop time
  bool answered = false;   // with another version
  bool decided = false;
};

}  // namespace

void VerifyCards(const TransferRequest& r, const std::string& path, std::vector<CardResult>& results,
                 const std::function<void(std::size_t)>& decided, Streams io, const std::string& invocation) {
  if (!r.verifySeconds) return;
  Runtime runtime;
  PosixEventLoop& loop = runtime.Loop();
  const std::int64_t now = loop.NowMs();
  const auto wallNow = ReportClock::now();
  std::vector<Watched> watched;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const CardReport& c = results[i].card;
    // A card whose final acknowledgement was lost may hold the image whole:
    // watched like one that confirmed it.
    if (c.outcome != CardOutcome::Done && c.outcome != CardOutcome::Unconfirmed) continue;
    const auto end = c.end.value_or(wallNow) + std::chrono::seconds(*r.verifySeconds);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - wallNow).count();
    watched.push_back({i, ToHostOrder(c.address), now + std::max<std::int64_t>(kLateCardAsks * kVerifyPollMs, left)});
  }
  if (watched.empty()) return;
  const std::string version = ReadFirmwareImageInfo(path).version;
  if (version.empty()) {
    io.err << invocation << ": " << EscapedLocal(r.file)
           << ": cannot read the image's version; the cards that fetched it stay \"done\", unverified\n";
    return;
  }
  if (!runtime.OpenEndpoint()) {
    io.err << invocation << ": cannot open a socket to ask the cards their version; the cards stay \"done\", unverified\n";
    return;
  }
  IdentityQuestions questions(runtime.Waits(), runtime.Endpoint());
  const auto decide = [&](Watched& w, CardOutcome outcome) {
    w.decided = true;
    results[w.index].card.outcome = outcome;
    decided(w.index);
  };
  const auto onReply = [&](std::uint32_t from, const CardIdentity& id) {
    for (Watched& w : watched) {
      if (w.decided || w.ip != from) continue;
      if (CompareVersions(id.version, version) == VersionOrder::Same) decide(w, CardOutcome::Verified);
      else w.answered = true;  // maybe still before its restart: asked again until its time is up
    }
  };
  const bool showProgress = ::isatty(STDERR_FILENO) == 1;
  std::int64_t nextPoll = now;
  const auto tick = [&] {
    const std::int64_t t = loop.NowMs();
    std::size_t open = 0, verified = 0;
    std::int64_t last = t;
    for (Watched& w : watched) {
      if (!w.decided && t >= w.deadline) decide(w, w.answered ? CardOutcome::BackUnchanged : CardOutcome::NotBack);
      if (!w.decided) ++open, last = std::max(last, w.deadline);
      if (results[w.index].card.outcome == CardOutcome::Verified) ++verified;
    }
    if (!open) return;
    if (t >= nextPoll) {
      for (const Watched& w : watched)
        if (!w.decided)
          questions.Ask(w.ip, kVerifyPollMs / 1000, [&, ip = w.ip](const std::optional<CardIdentity>& id) {
            if (id) onReply(ip, *id);
          });
      nextPoll = t + kVerifyPollMs;
    }
    if (showProgress) {
      char line[160];
      std::snprintf(line, sizeof line, "\r\033[Kverify: %zu of %zu back with version %s, %zu waiting (%llds left)",
                    verified, watched.size(), Printable(version).c_str(), open, (long long)((last - t + 999) / 1000));
      io.err << line << std::flush;
    }
  };
  tick();
  const auto timer = loop.StartTimer(kVerifyTickMs, tick);
  // Verified cards end the wait early; the others end at their deadlines.
  runtime.RunUntil([&] {
    return StopRequested() || std::all_of(watched.begin(), watched.end(), [](const Watched& w) { return w.decided; });
  });
  loop.StopTimer(timer);
  if (showProgress) io.err << "\r\033[K" << std::flush;
}

}  // namespace corvane::cli
