#pragma once
// Hands each received reply to its handler. Anyone may answer a Discover;
// other replies are taken only from the cards that have a request
// outstanding (the settings card, the transfer card).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "operations/DeviceEndpoint.h"
#include "wire/Framing.h"

namespace corvane {

// Reply handlers get the sender's address (host order) with the fields.
class IReplyHandlers {
 public:
  virtual ~IReplyHandlers() = default;
  virtual void OnDiscoverReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnConfigureReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnSetConfigureReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnUpgradeReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnUsmReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnSetUsmReply(FieldReader&, std::uint32_t /*sender*/) {}
  virtual void OnErrorReply(FieldReader&, std::uint32_t /*sender*/) {}
};

class ReplyDispatcher {
 public:
  explicit ReplyDispatcher(IReplyHandlers& handlers) : handlers_(handlers) {}
  void ExpectFrom(Peer peer, std::uint32_t ip) { peers_[peer] = ip; }
  void Forget(Peer peer) { peers_.erase(peer); }
  // Several cards with a request outstanding at once (a batch run in
  // parallel): accept names them, besides the peers.
  void ExpectFromAny(std::function<bool(std::uint32_t)> accept) { accept_ = std::move(accept); }
  bool Expects(std::uint32_t ip) const;
  // Returns the command handled, or nothing when the datagram was dropped.
  std::optional<ReplyCommand> Dispatch(const char* encoded, std::size_t length, std::uint32_t senderIp);

 private:
  IReplyHandlers& handlers_;
  std::map<Peer, std::uint32_t> peers_;
  std::function<bool(std::uint32_t)> accept_;
  std::uint8_t text_[kMaxDecodedText] = {};
};

}  // namespace corvane
