// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/CardTraffic.h"

#include <algorithm>

namespace corvane {

bool CardTraffic::ErrorWaiters::Awaited(const Exchanges& e) const {
  return std::find(exchanges.begin(), exchanges.end(), &e) != exchanges.end();
}

void CardTraffic::Add(Exchanges& exchanges) { exchanges_.push_back(&exchanges); }

void CardTraffic::Remove(Exchanges& exchanges) { std::erase(exchanges_, &exchanges); }

void CardTraffic::Add(TransferEngine& engine, std::function<std::int64_t()> now) {
  transfers_.push_back({&engine, std::move(now)});
}

void CardTraffic::Remove(TransferEngine& engine) {
  std::erase_if(transfers_, [&](const Transfer& t) { return t.engine == &engine; });
}

const CardTraffic::Transfer* CardTraffic::Find(std::uint32_t ip) const {
  for (auto it = transfers_.rbegin(); it != transfers_.rend(); ++it)
    if (it->engine->Running(ip)) return &*it;
  return nullptr;
}

TransferEngine* CardTraffic::TransferOf(std::uint32_t ip) const {
  const Transfer* t = Find(ip);
  return t ? t->engine : nullptr;
}

void CardTraffic::OnReply(ReplyCommand command, std::string_view fields, std::uint32_t sender) {
  // A handler may add or remove exchanges and transfers: walk copies.
  const std::vector<Exchanges*> exchanges = exchanges_;
  const auto deliver = [&] {
    bool taken = false;
    for (Exchanges* e : exchanges)
      if (std::find(exchanges_.begin(), exchanges_.end(), e) != exchanges_.end())
        taken = e->Deliver(command, fields, sender) || taken;
    return taken;
  };
  switch (command) {
    case ReplyCommand::Discover: {
      deliver();
      if (onDiscover) {
        FieldReader reader(fields);
        onDiscover(reader, sender);
      }
      return;
    }
    case ReplyCommand::Upgrade: {
      const Transfer* t = Find(sender);
      FieldReader reader(fields);
      std::string_view word;
      if (!t || !reader.Next(word) || word != "OK") return;
      TransferEngine& engine = *t->engine;
      engine.OnOk(sender, t->now());
      if (onUpgradeAccepted) onUpgradeAccepted(engine, sender);
      return;
    }
    case ReplyCommand::Error: {
      const Transfer* t = Find(sender);
      ErrorWaiters waiters;
      if (t) waiters.transfer = t->engine;
      for (const Exchanges* e : exchanges)
        if (e->Expects(sender)) waiters.exchanges.push_back(e);
      if (!t && waiters.exchanges.empty()) return;
      if (t) {
        // The code as the card sent it; the transfer's policy judges an empty one.
        FieldReader reader(fields);
        t->engine->OnError(sender, ReadErrorCode(reader), t->now());
      }
      deliver();
      if (onError) {
        FieldReader reader(fields);
        onError(reader, sender, waiters);
      }
      return;
    }
    default:
      deliver();
      return;
  }
}

bool CardTraffic::OnTftpEffect(const TftpEffect& e) {
  const Transfer* t = Find(e.ip);
  if (!t) return false;
  TransferEngine& engine = *t->engine;
  const std::int64_t now = t->now();
  switch (e.kind) {
    case TftpEffect::Accepted: engine.OnAccepted(e.ip, e.name, now); break;
    case TftpEffect::Progress: engine.OnProgress(e.ip, e.block); break;
    case TftpEffect::Completed: engine.OnCompleted(e.ip, now); break;
    case TftpEffect::Abandoned: engine.OnAbandoned(e.ip, now, e.reason == TftpAbandon::FinalUnacknowledged); break;
    case TftpEffect::NameRefused: engine.OnNameRefused(e.ip, e.name, now); break;
    default: break;
  }
  return true;
}

std::optional<std::string> CardTraffic::ServedPath(std::uint32_t ip, std::string_view name) const {
  const Transfer* t = Find(ip);
  if (t && t->engine->Serves(ip, name)) return t->engine->Path();
  return std::nullopt;
}

}  // namespace corvane
