// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/DeviceConfig.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <type_traits>

namespace corvane {

using K = FieldKind;
using N = FieldNeeds;
using C = DeviceConfig;

// The rows stand in wire order, and the second column is the wire position counted from 1.
// ReadConfigureReply looks fields up by that number while BuildSetConfigure writes them in row
// order, so the two must agree, and the optional rows must stay at the end.
const std::array<ConfigField, kConfigFieldCount> kConfigFields = {{
    {"systemContact", 1, K::Text, N::Always, 16, &C::systemContact},
    {"hostName", 2, K::Text, N::Always, 16, &C::hostName},
    {"systemLocation", 3, K::Text, N::Always, 16, &C::systemLocation},
    {"ipAddress", 4, K::IPv4, N::Always, 0, &C::ipAddress},
    {"subnetMask", 5, K::IPv4, N::Always, 0, &C::subnetMask},
    {"gatewayAddress", 6, K::IPv4, N::Always, 0, &C::gatewayAddress},
    {"dnsAddress", 7, K::IPv4, N::Always, 0, &C::dnsAddress},
    {"dhcpClient", 8, K::Flag, N::Always, 0, &C::dhcpClient},
    {"webEnabled", 9, K::Flag, N::Always, 0, &C::webEnabled},
    {"telnetEnabled", 10, K::Flag, N::Always, 0, &C::telnetEnabled},
    {"webPort", 11, K::Port, N::Always, 0, &C::webPort},
    {"telnetPort", 12, K::Port, N::Always, 0, &C::telnetPort},
    {"timeMode", 13, K::TimeMode, N::Always, 0, &C::timeMode},
    {"timeZone", 14, K::TimeZone, N::Always, 0, &C::timeZone},
    {"timeServer1", 15, K::Text, N::Always, 51, &C::timeServer1},
    {"timeServer2", 16, K::Text, N::Always, 52, &C::timeServer2},
    {"year", 17, K::Year, N::Always, 0, &C::year},
    {"month", 18, K::Month, N::Always, 0, &C::month},
    {"day", 19, K::Day, N::Always, 0, &C::day},
    {"hour", 20, K::Hour, N::Always, 0, &C::hour},
    {"minute", 21, K::Minute, N::Always, 0, &C::minute},
    {"second", 22, K::Second, N::Always, 0, &C::second},
    {"userLimits", 23, K::UserLimits, N::UserLimits, 0, &C::userLimits},
    {"ipv6Address", 24, K::IPv6, N::IPv6, 0, &C::ipv6Address},
    {"ipv6PrefixLength", 25, K::PrefixLength, N::IPv6, 0, &C::ipv6PrefixLength},
    {"ipv6Gateway", 26, K::IPv6, N::IPv6, 0, &C::ipv6Gateway},
    {"ipv6Dns", 27, K::IPv6, N::IPv6, 0, &C::ipv6Dns},
    {"dhcpv6Client", 28, K::Flag, N::IPv6, 0, &C::dhcpv6Client},
}};

// The half-hour zones take places of their own, so an index is not the offset plus 12: GMT stands
// at index 13 and GMT+08 at 23.
const std::array<const char*, kTimeZoneCount> kTimeZones = {
    "GMT-12 Eniwetok,Kwajalein",     "GMT-11 Midway Island,Samoa",    "GMT-10 Hawaii",
    "GMT-09 Alaska",                 "GMT-08 Pacific Time",           "GMT-07 Arizona,Mountain Time",
    "GMT-06 Central Time",           "GMT-05 Eastern Time",           "GMT-04 Atlantic Time (Canada)",
    "GMT-03:30 Newfoundland",        "GMT-03 Brasilia",               "GMT-02 Mid-Atlantic",
    "GMT-01 Azores, Cap Verde Is.",  "GMT Dublin,Lisbon,London",      "GMT+01 Amsterdam,Berlin,Paris",
    "GMT+02 Athens,Istanbul,Minsk",  "GMT+03 Moscow,Baghdad,Riyadh",  "GMT+03:30 Tehran",
    "GMT+04 Kabul,Baku,Tbilisi",     "GMT+05 Islamabad,Tashkent",     "GMT+05:30 Bombay,Calcutta",
    "GMT+06 Almaty,Dhaka",           "GMT+07 Bangkok,Hanoi,Jakarta",  "GMT+08 Beijing,Taipei",
    "GMT+09 Osaka,Sapporo,Tokyo",    "GMT+10 Canberra,Sydney",        "GMT+11 Magadan,Solomon Is.",
    "GMT+12 Auckland,Wellington",
};

namespace {

// atoi's reading: leading blanks, one sign, digits up to the first non-digit;
// the low 32 bits kept.
std::int32_t Number(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::uint32_t v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10u + std::uint32_t(s[i++] - '0');
  return std::int32_t(neg ? 0u - v : v);
}

// Keeps the low 8 bits: "300" gives 44 and "-1" gives 255.
std::uint8_t Byte(std::string_view s) { return std::uint8_t(Number(s)); }

bool HasTab(std::string_view s) { return s.find('\t') != std::string_view::npos; }

std::string IPv6Text(const IPv6Bytes& bytes) {
  std::string s;
  FormatIPv6(bytes, s);
  return s;
}

// The longest decimal number at the start of s (after white space), or 0.
double LeadingDecimal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  // from_chars takes a minus but no plus, so the plus is skipped here. "+-5" then fails the check
  // below and gives 0.
  const bool plus = i < s.size() && s[i] == '+';
  if (plus) ++i;
  // Only digits and a point may follow the sign: from_chars would also read "inf".
  const std::size_t first = !plus && i < s.size() && s[i] == '-' ? i + 1 : i;
  if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) return 0;
  double v = 0;
  // Reading stops at the first character that does not fit, so "2.05b" gives 2.05.
  const auto read = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  if (read.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

}  // namespace

const ConfigField* FindConfigField(std::string_view name) {
  for (const ConfigField& f : kConfigFields)
    if (name == f.name) return &f;
  return nullptr;
}

bool HasField(const DeviceConfig& config, const ConfigField& field) {
  switch (field.needs) {
    case FieldNeeds::Always: return true;
    case FieldNeeds::UserLimits: return config.hasUserLimits;
    case FieldNeeds::IPv6: return config.hasIPv6;
  }
  return false;
}

// Serves the number fields only; text and address fields give 0.
std::int64_t FieldNumber(const DeviceConfig& c, const ConfigField& field) {
  if (const auto* m = std::get_if<std::uint8_t DeviceConfig::*>(&field.member)) return c.*(*m);
  if (const auto* m = std::get_if<std::int32_t DeviceConfig::*>(&field.member)) return c.*(*m);
  return 0;
}

std::string FieldValueText(const DeviceConfig& c, const ConfigField& field) {
  return std::visit(
      [&](auto member) -> std::string {
        // A byte member reaches to_string as a number, so 7 gives "7" and not the character with
        // that code.
        const auto& value = c.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) return value;
        else if constexpr (std::is_same_v<T, IPv4Bytes>) return FormatIPv4(value);
        else if constexpr (std::is_same_v<T, IPv6Bytes>) return IPv6Text(value);
        else return std::to_string(value);
      },
      field.member);
}

// Stricter than ReadWireField, and on failure the member keeps its value. Text is taken as it is;
// a tab in it is caught later by BuildSetConfigure.
bool SetFieldFromText(DeviceConfig& c, const ConfigField& field, std::string_view text) {
  return std::visit(
      [&](auto member) -> bool {
        auto& value = c.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) {
          value = std::string(text);
          return true;
        } else if constexpr (std::is_same_v<T, IPv4Bytes>) {
          const auto bytes = ParseDottedQuad(text);
          if (bytes) value = *bytes;
          return bytes.has_value();
        } else if constexpr (std::is_same_v<T, IPv6Bytes>) {
          return ParseIPv6(std::string(text), value);
        } else {
          // Read in 64 bits and checked against the member's type before narrowing: for a byte,
          // "300", "12x" and an empty text all fail instead of wrapping.
          std::int64_t v = 0;
          const auto read = std::from_chars(text.data(), text.data() + text.size(), v);
          if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
          if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
          value = T(v);
          return true;
        }
      },
      field.member);
}

std::string FieldWireText(const DeviceConfig& c, const ConfigField& field) {
  // 2024 goes out as "24" and 1999 as "-1".
  if (field.kind == FieldKind::Year) return std::to_string(long(c.year) - 2000);
  return FieldValueText(c, field);
}

namespace {

// One field of a Configure reply into the record: false when an address
// field holds no IPv4 address (the reply is then dropped whole). An IPv6
// text that does not parse keeps the field; a byte keeps the number's low 8
// bits; the year comes as the year minus 2000.
bool ReadWireField(DeviceConfig& c, const ConfigField& field, std::string_view text) {
  return std::visit(
      [&](auto member) -> bool {
        // The member's type picks the reading. The year is added up unsigned because Number can
        // return values close to the 32-bit limit, where adding 2000 to a signed number would
        // overflow; "24" becomes 2024.
        auto& value = c.*member;
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>) value = std::string(text);
        else if constexpr (std::is_same_v<T, IPv4Bytes>) return ParseIPv4(text, value);
        else if constexpr (std::is_same_v<T, IPv6Bytes>) ParseIPv6(std::string(text), value);
        else if constexpr (std::is_same_v<T, std::uint8_t>) value = Byte(text);
        else if (field.kind == FieldKind::Year) value = std::int32_t(std::uint32_t(Number(text)) + 2000u);
        else value = Number(text);
        return true;
      },
      field.member);
}

}  // namespace

bool ReadConfigureReply(FieldReader& fields, DeviceConfig& config) {
  std::string_view f[kConfigFieldCount];
  int count = 0;
  while (count < kConfigFieldCount && fields.Next(f[count])) ++count;
  // Accepts 22 fields, 23 with user limits, or 28 with the IPv6 block as well; a partial block is
  // refused. Fields past the 28th are not read.
  if (count < 22 || (count > 23 && count < 28)) return false;

  // Works on a copy, so a reply refused halfway leaves config untouched. The copy starts from the
  // old record, so after a reply of 22 fields the IPv6 values stay as they were.
  DeviceConfig c = config;
  c.hasUserLimits = count >= 23;
  c.hasIPv6 = count == 28;
  // This zero lasts only for a reply of 22 fields; with more, the loop below overwrites it.
  c.userLimits = 0;
  if (c.hasUserLimits && !c.hasIPv6) {
    // A card with user limits but no IPv6 block: the block reads as zeros.
    c.ipv6Address = {};
    c.ipv6Gateway = {};
    c.ipv6Dns = {};
    c.ipv6PrefixLength = 0;
    c.dhcpv6Client = 0;
  }
  // wire counts from 1 and f from 0, so ipAddress, at wire 4, comes from f[3]. Rows beyond count
  // are skipped, since their entries in f were not filled.
  for (const ConfigField& field : kConfigFields)
    if (field.wire <= count && !ReadWireField(c, field, f[field.wire - 1])) return false;
  config = std::move(c);
  return true;
}

BuiltRequest BuildSetConfigure(const CardAccess& card, const DeviceConfig& c) {
  BuiltRequest out;
  // A tab separates fields, so one inside a value would shift all that follow. The card's own
  // texts are checked before the request is started.
  for (const std::string* text : {&card.address, &card.mac, &card.account, &card.password}) {
    if (HasTab(*text)) {
      out.result = BuildResult::TabInField;
      return out;
    }
  }
  RequestBuilder r = CardRequest("SetConfigure", card);
  for (const ConfigField& field : kConfigFields) {
    // A field the card lacks is left out, not sent empty. Records filled by ReadConfigureReply
    // give 22, 23 or 28 fields here, the same counts it accepts.
    if (!HasField(c, field)) continue;
    const std::string text = FieldWireText(c, field);
    if (HasTab(text)) {
      out.result = BuildResult::TabInField;
      return out;
    }
    r.Field(text);
  }
  // Asked once after the last field, so that no text is handed out for a request that did not fit.
  if (r.Overflowed()) {
    out.result = BuildResult::TooLong;
    return out;
  }
  out.text = std::string(r.Text());
  out.encoded = std::string(r.Encode());
  return out;
}

// The second try skips one leading character, so "V2.10" gives 2.1 just as "2.10" does. A text
// with no number in either place gives 0.
double ReadVersion(std::string_view text) {
  const double v = LeadingDecimal(text);
  if (v != 0 || text.size() < 2) return v;
  return LeadingDecimal(text.substr(1));
}

}  // namespace corvane
