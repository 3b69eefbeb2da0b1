// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A card's system configuration, carried field for field by the Configure
// reply and the SetConfigure request, and the table that describes it once;
// and the reading of a firmware version.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane {

using IPv6Bytes = std::array<std::uint8_t, 16>;

struct DeviceConfig {
  // Wire fields 1 to 22, always present.
  std::string systemContact, hostName, systemLocation;
  IPv4Bytes ipAddress{}, subnetMask{}, gatewayAddress{}, dnsAddress{};
  std::uint8_t dhcpClient = 1, webEnabled = 1, telnetEnabled = 1;
  std::int32_t webPort = 0, telnetPort = 0;
  std::uint8_t timeMode = 0, timeZone = 0;
  std::string timeServer1, timeServer2;
  std::int32_t year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;  // year in full
  // Field 23, and the IPv6 block 24 to 28: sent back only when the reply had them.
  std::int32_t userLimits = 0;
  IPv6Bytes ipv6Address{};
  std::uint8_t ipv6PrefixLength = 0;
  IPv6Bytes ipv6Gateway{}, ipv6Dns{};
  std::uint8_t dhcpv6Client = 1;
  bool hasUserLimits = false;
  bool hasIPv6 = false;

  int FieldCount() const { return hasIPv6 ? 28 : hasUserLimits ? 23 : 22; }
  bool operator==(const DeviceConfig&) const = default;
};

// What a field holds, which says how it travels on the wire (texts as they
// are, addresses as text, numbers with "%d"), how it is written in JSON (the
// texts and addresses as strings, the rest as numbers) and which values the
// command line takes for it.
enum class FieldKind {
  Text,
  IPv4,
  Flag,          // 1 enabled, 0 disabled
  TimeMode,      // 0 SNTP, 1 manual
  TimeZone,      // an index into kTimeZones
  Port,
  Year,          // held in full; the wire carries the year minus 2000
  Month, Day, Hour, Minute, Second,
  UserLimits,    // two bits per user class
  IPv6,
  PrefixLength,
};

// Whether a card reports the field: fields 1 to 22 always, 23 with the user
// limits, 24 to 28 with the IPv6 block.
enum class FieldNeeds { Always, UserLimits, IPv6 };

using FieldMember = std::variant<std::string DeviceConfig::*, IPv4Bytes DeviceConfig::*, std::uint8_t DeviceConfig::*,
                                 std::int32_t DeviceConfig::*, IPv6Bytes DeviceConfig::*>;

struct ConfigField {
  const char* name;        // the JSON key and the command line's FIELD name
  int wire;                // 1 to 28
  FieldKind kind;
  FieldNeeds needs;
  std::size_t typedLimit;  // the longest text a user may type (0: not limited, or no text)
  FieldMember member;
};

// The record, field by field in wire order.
inline constexpr int kConfigFieldCount = 28;
extern const std::array<ConfigField, kConfigFieldCount> kConfigFields;

// The field of that name, or nothing.
const ConfigField* FindConfigField(std::string_view name);
// Whether a card of this shape reports the field.
bool HasField(const DeviceConfig& config, const ConfigField& field);
// The field as SetConfigure carries it.
std::string FieldWireText(const DeviceConfig& config, const ConfigField& field);
// The field's value as a person reads and writes it (a backup's value, the
// command line's FIELD=VALUE): texts as they are, addresses as text, the
// year in full, every other field as its number.
std::string FieldValueText(const DeviceConfig& config, const ConfigField& field);
// Sets the field from the text FieldValueText gives for it (a backup's
// value): false, the record unchanged, for a text that is no such value.
bool SetFieldFromText(DeviceConfig& config, const ConfigField& field, std::string_view text);
// Whether the field is kept as a JSON string (else a number).
inline bool IsTextField(const ConfigField& field) {
  return field.kind == FieldKind::Text || field.kind == FieldKind::IPv4 || field.kind == FieldKind::IPv6;
}
// The field's number (numeric kinds; the year in full).
std::int64_t FieldNumber(const DeviceConfig& config, const ConfigField& field);

// The time zones that timeZone indexes, as the Configuration dialog lists them.
inline constexpr int kTimeZoneCount = 28;
extern const std::array<const char*, kTimeZoneCount> kTimeZones;

// Reads a Configure reply into `config`. The reply is dropped whole (false,
// `config` untouched) when it ends before field 22, when one of fields 4 to 7
// is no IPv4 address, or when it carries field 24 without all of 25 to 28.
// A 22-field reply keeps the IPv6 values; an IPv6 text that does not parse
// keeps its field.
bool ReadConfigureReply(FieldReader& fields, DeviceConfig& config);

enum class BuildResult { Ok, TabInField, TooLong };

struct BuiltRequest {
  BuildResult result = BuildResult::Ok;
  std::string encoded;  // empty unless Ok
  std::string text;     // the request text, for tests and logs
};

// SetConfigure for the card: exactly the fields the reply had. A
// text holding a tab would shift every later field, and a text over 384
// bytes does not fit one datagram: neither is ever sent.
BuiltRequest BuildSetConfigure(const CardAccess& card, const DeviceConfig& config);

// The numeric value of a firmware version text, the same in every locale:
// leading white space skipped, the longest decimal prefix taken ("2.05abc"
// is 2.05, "1.100" is 1.1); without one the text is read again from its
// second character, so "V2.05" is 2.05; otherwise 0.
double ReadVersion(std::string_view text);

}  // namespace corvane
