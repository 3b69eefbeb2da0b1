// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/DiscoverRound.h"

#include <algorithm>

namespace corvane {

namespace {

// The key one card is known by in a round: its address and its MAC (as
// MacKey reads it, else as written).
std::string CardKey(const IPv4Bytes& address, const std::string& mac) {
  return FormatIPv4(address) + " " + MacKey(mac).value_or(mac);
}

}  // namespace

DiscoverRound::DiscoverRound(IEventLoop& loop, Exchanges& exchanges, ProtocolEndpoint& endpoint,
                             std::vector<RoundSend> sends)
    : loop_(loop),
      exchanges_(exchanges),
      endpoint_(endpoint),
      sends_(std::move(sends)),
      request_(RequestBuilder("Discover").Encode()) {}

DiscoverRound::~DiscoverRound() {
  *alive_ = false;
  if (exchange_) exchanges_.Close(*exchange_);
  if (resend_) loop_.StopTimer(resend_);
}

void DiscoverRound::WhenOver(std::function<void()> over) {
  if (over_) {
    loop_.Post([alive = alive_, over = std::move(over)] {
      if (*alive) over();
    });
    return;
  }
  waiting_.push_back(std::move(over));
  if (begun_) return;
  begun_ = true;
  exchange_ = exchanges_.OpenFromAnyone(
      {ReplyCommand::Discover}, exchanges_.Now() + kHeardTicks * exchanges_.UnitsPerTick(),
      [this](ReplyCommand, FieldReader& fields, std::uint32_t sender) {
        Heard(fields, sender);
        return false;  // heard to its end
      },
      [this] {
        exchange_.reset();
        End();
      });
  Send();
  resend_ = loop_.StartTimer(kResendMs, [this] {
    loop_.StopTimer(resend_);
    resend_ = 0;
    if (!over_) Send();
  });
}

void DiscoverRound::Send() {
  // A send that fails is not repeated: the second one, a second later, is
  // the repetition.
  for (const RoundSend& s : sends_) {
    SendResult r;
    if (s.kind == RoundSend::Limited) {
      r = endpoint_.SendBroadcastFrom(request_, s.address);
    } else {
      const std::string host = FormatIPv4(FromHostOrder(s.address));
      r = endpoint_.SendToHost(request_, &host);
    }
    sent_ = sent_ || r.Failure() == SendError::None;
  }
}

void DiscoverRound::Heard(FieldReader& fields, std::uint32_t sender) {
  std::string named;
  const auto identity = ReadDiscoverReply(ReplyCommand::Discover, fields, &named);
  if (!identity) return;
  const IPv4Bytes address = ParseDottedQuad(named).value_or(FromHostOrder(sender));
  if (!heard_.insert(CardKey(address, identity->mac)).second) return;  // the same card again
  answers_.push_back({address, *identity});
}

void DiscoverRound::End() {
  if (over_) return;
  over_ = true;
  if (resend_) loop_.StopTimer(resend_);
  resend_ = 0;
  const auto waiting = std::move(waiting_);
  waiting_.clear();
  const auto alive = alive_;
  for (const auto& call : waiting) {
    call();
    if (!*alive) return;
  }
}

std::vector<RoundAnswer> DiscoverRound::WithMac(std::string_view mac) const {
  std::vector<RoundAnswer> out;
  const auto key = MacKey(mac);
  for (const RoundAnswer& a : answers_) {
    const auto theirs = MacKey(a.identity.mac);
    if (key ? theirs == key : SameMac(a.identity.mac, mac)) out.push_back(a);
  }
  return out;
}

int DiscoverRound::CardsAt(const IPv4Bytes& address) const {
  return int(std::count_if(answers_.begin(), answers_.end(),
                           [&](const RoundAnswer& a) { return a.address == address; }));
}

}  // namespace corvane
