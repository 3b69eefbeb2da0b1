// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Framing.h"

#include <charconv>

#include <cstdio>
#include <cstring>

#include "wire/Radix64.h"

namespace corvane {

RequestBuilder::RequestBuilder(std::string_view command) {
  Field(kRequestTag);
  Field(command);
}

void RequestBuilder::Append(const void* data, std::size_t n) {
  // Overflow sticks: without that, a short field could still fit after a longer one was dropped,
  // and the later fields would shift.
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
  if (overflow_) return {};
  return Radix64Encode(Text());
}

bool FieldReader::Next(std::string_view& field) {
  const auto tab = rest_.find('\t');
  // field keeps its old value here, and the unfinished remainder stays readable through Rest.
  if (tab == std::string_view::npos) return false;
  field = rest_.substr(0, tab);
  rest_ = rest_.substr(tab + 1);
  return true;
}

std::string ReadErrorCode(FieldReader& fields) {
  std::string_view code;
  return fields.Next(code) ? std::string(code) : std::string();
}

std::optional<std::int32_t> ErrorCodeNumber(std::string_view code) {
  std::int32_t n = 0;
  const char* end = code.data() + code.size();
  // from_chars takes no '+', nor leading blanks: the digits alone, signed.
  const auto read = std::from_chars(code.data(), end, n);
  if (code.empty() || read.ec != std::errc() || read.ptr != end) return std::nullopt;
  return n;
}

std::optional<DecodedReply> DecodeReply(const char* encoded, std::size_t length, std::uint8_t* buffer) {
  if (length > kMaxDatagram) return std::nullopt;
  // A failed decode gives 0 bytes, so the search for a tab below rejects it.
  const std::size_t n = Radix64Decode(encoded, length, buffer);
  std::string_view text(reinterpret_cast<const char*>(buffer), n);
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);

  const auto tab = text.find('\t');
  if (tab == std::string_view::npos || text.substr(0, tab) != kReplyTag) return std::nullopt;
  std::string_view rest = text.substr(tab + 1);
  const auto tab2 = rest.find('\t');
  // With no second tab this takes all of rest, so a bare command word is accepted with empty
  // fields.
  const std::string_view command = rest.substr(0, tab2);
  const std::string_view fields = tab2 == std::string_view::npos ? std::string_view() : rest.substr(tab2 + 1);

  static constexpr std::pair<std::string_view, ReplyCommand> kCommands[] = {
      {"Discover", ReplyCommand::Discover}, {"Configure", ReplyCommand::Configure},
      {"SetConfigure", ReplyCommand::SetConfigure}, {"Upgrade", ReplyCommand::Upgrade},
      {"SNMPv3", ReplyCommand::SNMPv3}, {"SetSNMPv3", ReplyCommand::SetSNMPv3},
      {"Error", ReplyCommand::Error}};
  for (const auto& [word, cmd] : kCommands)
    if (command == word) return DecodedReply{cmd, fields};
  return std::nullopt;
}

RequestBuilder CardRequest(std::string_view command, const CardAccess& card) {
  RequestBuilder request(command);
  request.Field(card.address).Field(card.mac).Field(card.account).Field(card.password);
  return request;
}

}  // namespace corvane
