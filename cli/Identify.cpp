#include "cli/Identify.h"

#include <string_view>

#include "platform/Wire.h"
#include "operations/ReplyDispatcher.h"
#include "wire/Framing.h"

namespace corvane::cli {

namespace {

// Passes on each Discover reply with its sender; every other reply is dropped.
struct DiscoverReplies : IReplyHandlers {
  std::function<void(std::uint32_t, const CardIdentity&)> got;
  void OnDiscoverReply(FieldReader& f, std::uint32_t from) override {
    std::string_view ip, mac, version, model;
    if (!f.Next(ip) || !f.Next(mac) || !f.Next(version) || !f.Next(model)) return;
    got(from, CardIdentity{std::string(version), std::string(model)});
  }
};

}  // namespace

IdentityProbe::IdentityProbe(IEventLoop& loop) : loop_(loop), request_(RequestBuilder("Discover").Encode()) {}

IdentityProbe::~IdentityProbe() {
  if (watching_) loop_.Unwatch(watch_);
}

bool IdentityProbe::Open() {
  if (!socket_.Open(0)) return false;
  watch_ = loop_.Watch(socket_.Fd(), true, false, [this](bool r, bool w) { OnReady(r, w); });
  watching_ = true;
  return true;
}

void IdentityProbe::Ask(std::uint32_t card) {
  asked_.insert(card);
  queue_.push_back(card);
  Flush();
}

void IdentityProbe::Flush() {
  while (!queue_.empty()) {
    const SendResult s = socket_.SendTo(request_.data(), request_.size(), queue_.front(), kDevicePort);
    if (s.wouldBlock) break;
    queue_.pop_front();  // sent, or not sendable (no route): such a card stays silent
  }
  const bool want = !queue_.empty();
  if (want != wantWrite_ && watching_) loop_.SetWatchWrite(watch_, want);
  wantWrite_ = want;
}

void IdentityProbe::OnReady(bool readable, bool writable) {
  if (writable) Flush();
  if (!readable) return;
  DiscoverReplies handlers;
  handlers.got = [this](std::uint32_t from, const CardIdentity& id) {
    if (asked_.count(from) && onReply) onReply(from, id);
  };
  ReplyDispatcher dispatcher(handlers);
  char buffer[kMaxDatagram];
  for (RecvResult r; (r = socket_.Receive(buffer, sizeof buffer)).length >= 0;)
    if (!r.truncated) dispatcher.Dispatch(buffer, std::size_t(r.length), r.ip);
}

std::optional<std::map<std::uint32_t, CardIdentity>> AskIdentities(IEventLoop& loop,
                                                                   const std::vector<std::uint32_t>& cards,
                                                                   int waitMs) {
  std::map<std::uint32_t, CardIdentity> answers;
  const std::set<std::uint32_t> wanted(cards.begin(), cards.end());
  if (wanted.empty()) return answers;
  IdentityProbe probe(loop);
  if (!probe.Open()) return std::nullopt;
  probe.onReply = [&](std::uint32_t from, const CardIdentity& id) {
    answers.emplace(from, id);  // the first answer counts
    if (answers.size() == wanted.size()) loop.Quit(0);
  };
  for (const std::uint32_t card : wanted) probe.Ask(card);
  int rounds = 0;
  const auto timer = loop.StartTimer(waitMs, [&] {
    if (++rounds == 2) return loop.Quit(0);
    for (const std::uint32_t card : wanted)
      if (!answers.count(card)) probe.Ask(card);
  });
  loop.Run();
  loop.StopTimer(timer);
  return answers;
}

}  // namespace corvane::cli
