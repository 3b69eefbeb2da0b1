// SPDX-License-Identifier: GPL-3.0-or-later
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

// The code of an "Error" reply: its first field as the card sent it; empty
// when the field is empty or missing. The window acts on its first byte
// alone ('1', '2'); people are shown the text, and reports keep its number.
std::string ReadErrorCode(FieldReader& fields);
// The code as a whole number in decimal ("2", "-1", "99999"), or nothing
// for any other text.
std::optional<std::int32_t> ErrorCodeNumber(std::string_view code);

// One received datagram taken apart: the reply's command and its fields
// (each still followed by its tab). Nothing when it is no reply of ours: too
// long, not radix-64, another tag or an unknown command. The text ends at
// its first NUL: the decoder cannot tell fill from data.
struct DecodedReply {
  ReplyCommand command;
  std::string_view fields;
};
// buffer must hold kMaxDecodedText bytes; the fields point into it.
inline constexpr std::size_t kMaxDecodedText = kMaxDatagram / 4 * 3 + 4;  // 516 bytes
std::optional<DecodedReply> DecodeReply(const char* encoded, std::size_t length, std::uint8_t* buffer);

// The four row values that every request for one card carries after its
// command word: the address as the row shows it (zero padding included), the
// MAC address, the account and the stored password.
struct CardAccess {
  std::string address, mac, account, password;
};
RequestBuilder CardRequest(std::string_view command, const CardAccess& card);

}  // namespace corvane
