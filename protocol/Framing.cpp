/*
 * Turns a request into encoded text, and a received datagram back into a command with its fields.
 * A builder gathers its pieces in a fixed buffer until Encode; the dispatcher decodes into its own
 * buffer, checks tag, command word and sender in that order, then calls the matching handler with
 * a reader over the remaining text.
 */
#include "protocol/Framing.h"

#include <cstdio>
#include <cstring>

#include "protocol/Radix64.h"

namespace corvane {

RequestBuilder::RequestBuilder(std::string_view command) {
  Field(kRequestTag);
  Field(command);
}

void RequestBuilder::Append(const void* data, std::size_t n) {
  // Exactly 384 bytes still fit; 380 held plus 5 more do not. The flag stays set, so a shorter
  // piece that comes later cannot close up behind a dropped one.
  if (overflow_ || length_ + n > kMaxRequestText) {
    overflow_ = true;
    return;
  }
  std::memcpy(text_ + length_, data, n);
  length_ += n;
}

RequestBuilder& RequestBuilder::Field(std::string_view text) {
  Append(text.data(), text.size());
  Append("\t", 1);
  return *this;
}

RequestBuilder& RequestBuilder::Field(long number) {
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "%ld", number);
  return Field(std::string_view(buf, std::size_t(n)));
}

RequestBuilder& RequestBuilder::Bytes(const std::uint8_t* data, std::size_t n) {
  Append(data, n);
  return *this;
}

std::string RequestBuilder::Encode() const {
  // The tag is written first, so a request that fits is never empty and an empty result can only
  // mean overflow.
  if (overflow_) return {};
  return Radix64Encode(Text());
}

bool FieldReader::Next(std::string_view& field) {
  const auto tab = rest_.find('\t');
  // On false the field and the position stay as they were: "a\t\tb" yields "a", then an empty
  // field, then false with "b" left in Rest().
  if (tab == std::string_view::npos) return false;
  field = rest_.substr(0, tab);
  rest_ = rest_.substr(tab + 1);
  return true;
}

bool ReplyDispatcher::Expects(std::uint32_t ip) const {
  for (const auto& [peer, expected] : peers_)
    if (expected == ip) return true;
  // An unset accept_ counts as no; calling it would throw.
  return accept_ && accept_(ip);
}

std::optional<ReplyCommand> ReplyDispatcher::Dispatch(const char* encoded, std::size_t length,
                                                      std::uint32_t senderIp) {
  // 512 characters decode to at most 384 bytes, so this check keeps the decoder inside text_.
  if (length > kMaxDatagram) return std::nullopt;
  const std::size_t n = Radix64Decode(encoded, length, text_);
  std::string_view text(reinterpret_cast<const char*>(text_), n);
  // The text ends at its first NUL: the decoder cannot tell fill from data.
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  const auto tab = text.find('\t');
  if (tab == std::string_view::npos || text.substr(0, tab) != kReplyTag) return std::nullopt;
  std::string_view rest = text.substr(tab + 1);
  const auto tab2 = rest.find('\t');
  const std::string_view command = rest.substr(0, tab2);
  // Without a second tab, npos + 1 would wrap to 0 and the command word would be read as the first
  // field.
  const std::string_view fields = tab2 == std::string_view::npos ? std::string_view() : rest.substr(tab2 + 1);

  static constexpr std::pair<std::string_view, ReplyCommand> kCommands[] = {
      {"Discover", ReplyCommand::Discover}, {"Configure", ReplyCommand::Configure},
      {"SetConfigure", ReplyCommand::SetConfigure}, {"Upgrade", ReplyCommand::Upgrade},
      {"SNMPv3", ReplyCommand::SNMPv3}, {"SetSNMPv3", ReplyCommand::SetSNMPv3},
      {"Error", ReplyCommand::Error}};
  for (const auto& [word, cmd] : kCommands) {
    if (command != word) continue;
    if (cmd != ReplyCommand::Discover && !Expects(senderIp)) return std::nullopt;
    // The reader's views point into text_, which the next Dispatch overwrites; a handler must copy
    // what it keeps.
    FieldReader reader(fields);
    switch (cmd) {
      case ReplyCommand::Discover: handlers_.OnDiscoverReply(reader, senderIp); break;
      case ReplyCommand::Configure: handlers_.OnConfigureReply(reader, senderIp); break;
      case ReplyCommand::SetConfigure: handlers_.OnSetConfigureReply(reader, senderIp); break;
      case ReplyCommand::Upgrade: handlers_.OnUpgradeReply(reader, senderIp); break;
      case ReplyCommand::SNMPv3: handlers_.OnUsmReply(reader, senderIp); break;
      case ReplyCommand::SetSNMPv3: handlers_.OnSetUsmReply(reader, senderIp); break;
      case ReplyCommand::Error: handlers_.OnErrorReply(reader, senderIp); break;
    }
    return cmd;
  }
  return std::nullopt;
}

}  // namespace corvane
