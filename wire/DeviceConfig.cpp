#include "wire/DeviceConfig.h"

#include <charconv>
#include <cmath>


namespace corvane {

const std::array<const char*, 28> kDeviceConfigNames = {
    "systemContact", "hostName",    "systemLocation", "ipAddress",   "subnetMask",       "gatewayAddress",
    "dnsAddress",    "dhcpClient",  "webEnabled",     "telnetEnabled", "webPort",        "telnetPort",
    "timeMode",      "timeZone",    "timeServer1",    "timeServer2", "year",             "month",
    "day",           "hour",        "minute",         "second",      "userLimits",       "ipv6Address",
    "ipv6PrefixLength", "ipv6Gateway", "ipv6Dns",     "dhcpv6Client",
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
  const bool plus = i < s.size() && s[i] == '+';
  if (plus) ++i;
  // Only digits and a point may follow the sign: from_chars would also read "inf".
  const std::size_t first = !plus && i < s.size() && s[i] == '-' ? i + 1 : i;
  if (first >= s.size() || !((s[first] >= '0' && s[first] <= '9') || s[first] == '.')) return 0;
  double v = 0;
  const auto read = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
  if (read.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

}  // namespace

bool ReadConfigureReply(FieldReader& fields, DeviceConfig& config) {
  std::string_view f[28];
  int count = 0;
  while (count < 28 && fields.Next(f[count])) ++count;
  if (count < 22 || (count > 23 && count < 28)) return false;

  DeviceConfig c = config;
  c.systemContact = f[0];
  c.hostName = f[1];
  c.systemLocation = f[2];
  for (auto [index, out] : {std::pair{3, &c.ipAddress}, {4, &c.subnetMask}, {5, &c.gatewayAddress},
                            {6, &c.dnsAddress}})
    if (!ParseIPv4(f[index], *out)) return false;
  c.dhcpClient = Byte(f[7]);
  c.webEnabled = Byte(f[8]);
  c.telnetEnabled = Byte(f[9]);
  c.webPort = Number(f[10]);
  c.telnetPort = Number(f[11]);
  c.timeMode = Byte(f[12]);
  c.timeZone = Byte(f[13]);
  c.timeServer1 = f[14];
  c.timeServer2 = f[15];
  c.year = std::int32_t(std::uint32_t(Number(f[16])) + 2000u);
  c.month = Number(f[17]);
  c.day = Number(f[18]);
  c.hour = Number(f[19]);
  c.minute = Number(f[20]);
  c.second = Number(f[21]);
  c.hasUserLimits = count >= 23;
  c.hasIPv6 = count == 28;
  c.userLimits = c.hasUserLimits ? Number(f[22]) : 0;
  if (c.hasUserLimits && !c.hasIPv6) {
    c.ipv6Address = {};
    c.ipv6Gateway = {};
    c.ipv6Dns = {};
    c.ipv6PrefixLength = 0;
    c.dhcpv6Client = 0;
  }
  if (c.hasIPv6) {
    ParseIPv6(std::string(f[23]), c.ipv6Address);
    c.ipv6PrefixLength = Byte(f[24]);
    ParseIPv6(std::string(f[25]), c.ipv6Gateway);
    ParseIPv6(std::string(f[26]), c.ipv6Dns);
    c.dhcpv6Client = Byte(f[27]);
  }
  config = std::move(c);
  return true;
}

BuiltRequest BuildSetConfigure(const CardAccess& card, const DeviceConfig& c) {
  BuiltRequest out;
  for (const std::string* text : {&card.address, &card.mac, &card.account, &card.password, &c.systemContact, &c.hostName, &c.systemLocation,
                                  &c.timeServer1, &c.timeServer2}) {
    if (HasTab(*text)) {
      out.result = BuildResult::TabInField;
      return out;
    }
  }
  RequestBuilder r = CardRequest("SetConfigure", card);
  r.Field(c.systemContact).Field(c.hostName).Field(c.systemLocation);
  for (const IPv4Bytes* a : {&c.ipAddress, &c.subnetMask, &c.gatewayAddress, &c.dnsAddress}) r.Field(FormatIPv4(*a));
  r.Field(c.dhcpClient).Field(c.webEnabled).Field(c.telnetEnabled);
  r.Field(c.webPort).Field(c.telnetPort);
  r.Field(c.timeMode).Field(c.timeZone);
  r.Field(c.timeServer1).Field(c.timeServer2);
  r.Field(long(c.year) - 2000).Field(c.month).Field(c.day);
  r.Field(c.hour).Field(c.minute).Field(c.second);
  if (c.hasUserLimits) {
    r.Field(c.userLimits);
    if (c.hasIPv6) {
      r.Field(IPv6Text(c.ipv6Address)).Field(c.ipv6PrefixLength);
      r.Field(IPv6Text(c.ipv6Gateway)).Field(IPv6Text(c.ipv6Dns)).Field(c.dhcpv6Client);
    }
  }
  if (r.Overflowed()) {
    out.result = BuildResult::TooLong;
    return out;
  }
  out.text = std::string(r.Text());
  out.encoded = std::string(r.Encode());
  return out;
}

double ReadVersion(std::string_view text) {
  const double v = LeadingDecimal(text);
  if (v != 0 || text.size() < 2) return v;
  return LeadingDecimal(text.substr(1));
}

}  // namespace corvane
