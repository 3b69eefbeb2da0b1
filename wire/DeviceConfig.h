#pragma once
// A card's system configuration, carried field for field by the Configure
// reply and the SetConfigure request; and the reading of a firmware version.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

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

// The record's names in wire order (fields 1 to 28).
extern const std::array<const char*, 28> kDeviceConfigNames;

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
