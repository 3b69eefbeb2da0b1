#pragma once
// Requests and replies: a tag, a tab, the command word, a tab, then fields
// each followed by a tab; carried radix-64 encoded, one datagram each.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/DeviceEndpoint.h"
#include "platform/Wire.h"

namespace corvane {

inline constexpr std::string_view kRequestTag = "Corvane";
inline constexpr std::string_view kReplyTag = "OmrikWebConfig";
inline constexpr std::size_t kMaxDatagram = 512;                       // encoded characters
inline constexpr std::size_t kMaxRequestText = kMaxDatagram / 4 * 3;  // 384 bytes of text

// Builds one request in fixed buffers. A text that would not fit one datagram
// marks the request as overflowed; such a request is never sent cut short.
class RequestBuilder {
 public:
  explicit RequestBuilder(std::string_view command);
  RequestBuilder& Field(std::string_view text);
  RequestBuilder& Field(long number);
  RequestBuilder& Bytes(const std::uint8_t* data, std::size_t n);  // raw bytes (one request form)
  bool Overflowed() const { return overflow_; }
  std::string_view Text() const { return {reinterpret_cast<const char*>(text_), length_}; }
  // Encodes the text; returns the encoded characters (empty when overflowed).
  std::string Encode() const;

 private:
  void Append(const void* data, std::size_t n);
  std::uint8_t text_[kMaxRequestText] = {};
  std::size_t length_ = 0;
  bool overflow_ = false;
};

// Reads fields left to right: a field runs to the next tab and the position
// moves behind it. A field without its tab is missing.
class FieldReader {
 public:
  explicit FieldReader(std::string_view fields) : rest_(fields) {}
  bool Next(std::string_view& field);
  std::string_view Rest() const { return rest_; }

 private:
  std::string_view rest_;
};

enum class ReplyCommand { Discover, Configure, SetConfigure, Upgrade, SNMPv3, SetSNMPv3, Error };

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

// Decodes one received datagram and hands it to its handler. Anyone may
// answer a Discover; other replies are taken only from the cards that have a
// request outstanding (the settings card, the transfer card).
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
  std::uint8_t text_[kMaxDatagram / 4 * 3 + 4] = {};  // 516 bytes
};

}  // namespace corvane
