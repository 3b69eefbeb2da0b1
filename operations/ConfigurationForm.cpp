// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/ConfigurationForm.h"

#include <cstdio>
#include <string_view>

#include "platform/DataExchange.h"

namespace corvane {

namespace {

std::string Format(const char* format, int a, int b, int c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, a, b, c);
  return buf;
}

std::string IPv6Text(const IPv6Bytes& bytes) {
  std::string s;
  FormatIPv6(bytes, s);
  return s;
}

// A flag shows its first button (Enable) for 1, its second for 0.
RadioChoice FlagChoice(int value) { return value == 1 ? 0 : value == 0 ? 1 : -1; }
RadioChoice IndexChoice(int value) { return value == 0 || value == 1 ? value : -1; }

// The date or time text read as three numbers: a part that is missing (no
// separator before it) or holds no digits is nothing.
struct ThreeParts {
  std::optional<long> part[3];
};

ThreeParts SplitParts(std::string_view text, char separator) {
  ThreeParts out;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      const auto sep = text.find(separator);
      if (sep == std::string_view::npos) break;
      text = text.substr(sep + 1);
    }
    // Leading blanks, one sign, then digits up to the first other character.
    std::size_t k = 0;
    while (k < text.size() && text[k] == ' ') ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    if (k >= text.size() || text[k] < '0' || text[k] > '9') continue;
    long v = 0;
    while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
      if (v < 1000000000L) v = v * 10 + (text[k] - '0');  // far out of every range already
      ++k;
    }
    out.part[i] = negative ? -v : v;
  }
  return out;
}

Refusal Warn(const char* text, const char* title = "Warning") { return {text, title, NoticeIcon::Warning, {}}; }
Refusal NotAnInteger(const char* entry) { return {kEnterInteger, kProgramName, NoticeIcon::Warning, entry}; }

std::optional<Refusal> TakeDateTime(const ConfigurationForm& form, DeviceConfig& c) {
  const ThreeParts date = SplitParts(form.date, '/');
  const ThreeParts time = SplitParts(form.time, ':');
  const struct {
    const std::optional<long>& value;
    long low, high;
    std::int32_t* field;
    const char* message;
  } checks[] = {
      {date.part[0], 1, 12, &c.month, "The filed of month should between 1~12!"},
      {date.part[1], 1, 31, &c.day, "The filed of day should between 1~31!"},
      {date.part[2], 2000, 2147483647L, &c.year, "The filed of year should >= 2000!"},
      {time.part[0], 0, 23, &c.hour, "The filed of hour should between 0~23!"},
      {time.part[1], 0, 59, &c.minute, "The filed of minute should between 0~59!"},
      {time.part[2], 0, 59, &c.second, "The filed of second should between 0~59!"},
  };
  for (const auto& k : checks) {
    if (!k.value || *k.value < k.low || *k.value > k.high) return Warn(k.message, "Error");
    *k.field = std::int32_t(*k.value);
  }
  return std::nullopt;
}

#define IPV6_HINT "Please check it again.\n\nIf you ar using Windows XP, please install ipv6 from DOS prompt by typing \"ipv6 install\"."

std::optional<Refusal> TakeIPv6(const ConfigurationForm& form, DeviceConfig& c) {
  const struct {
    const std::string& text;
    IPv6Bytes* field;
    const char* message;
  } texts[] = {
      {form.ipv6Address, &c.ipv6Address, "The format of IPv6 \"IP Address\" is not correct!\n" IPV6_HINT},
      {form.ipv6Gateway, &c.ipv6Gateway, "The format of IPv6 \"Gateway IP\" is not correct!\n" IPV6_HINT},
      {form.ipv6Dns, &c.ipv6Dns, "The format of IPv6 \"DNS IP\" is not correct!\n" IPV6_HINT},
  };
  for (const auto& t : texts)
    if (!ParseIPv6(t.text, *t.field)) return Warn(t.message, "Error");
  return std::nullopt;
}

}  // namespace

FormOffers OffersFor(const DeviceConfig& record, const std::string& version, const std::string& model) {
  FormOffers o;
  const double v = ReadVersion(version);
  const bool projector = model == "Projector";
  o.userLimits = record.hasUserLimits;
  o.ipv6 = record.hasIPv6;
  o.readOnlyUser = !projector;
  o.resetToDefault = v >= 1.12 || projector;
  o.snmpv3 = v >= 2.0;
  o.managerLabel = projector ? kGeneralUserLabel : kDeviceManagerLabel;
  o.readOnlyLabel = projector ? "" : kReadOnlyUserLabel;
  return o;
}

ConfigurationForm FormOf(const DeviceConfig& c) {
  ConfigurationForm f;
  f.hostName = c.hostName;
  f.systemContact = c.systemContact;
  f.systemLocation = c.systemLocation;
  f.dhcp = FlagChoice(c.dhcpClient);
  f.web = FlagChoice(c.webEnabled);
  f.telnet = FlagChoice(c.telnetEnabled);
  f.timeMode = IndexChoice(c.timeMode);
  f.webPort = std::to_string(c.webPort);
  f.telnetPort = std::to_string(c.telnetPort);
  // A longer name read from the card is shown and sent back whole.
  f.timeServer1 = c.timeServer1;
  f.timeServer2 = c.timeServer2;
  // A class is "Allow Any" when either of its two bits is set.
  const int limits = c.hasUserLimits ? c.userLimits : 0;
  for (int k = 0; k < kUserClasses; ++k) f.userLimits[std::size_t(k)] = (limits >> (2 * k)) & 3 ? 1 : 0;
  f.date = Format("%02d/%02d/%04d", c.month, c.day, c.year);
  f.time = Format("%02d:%02d:%02d", c.hour, c.minute, c.second);
  f.ipv6Address = IPv6Text(c.ipv6Address);
  f.ipv6Gateway = IPv6Text(c.ipv6Gateway);
  f.ipv6Dns = IPv6Text(c.ipv6Dns);
  f.ipv6PrefixLength = std::to_string(c.ipv6PrefixLength);
  f.dhcpv6 = FlagChoice(c.dhcpv6Client);
  f.ipAddress = c.ipAddress;
  f.subnetMask = c.subnetMask;
  f.gatewayAddress = c.gatewayAddress;
  f.dnsAddress = c.dnsAddress;
  f.timeZone = c.timeZone < kTimeZoneCount ? c.timeZone : -1;
  return f;
}

std::optional<Refusal> CheckFormIntegers(const ConfigurationForm& form) {
  const std::pair<const std::string*, const char*> entries[] = {
      {&form.webPort, "webPort"}, {&form.telnetPort, "telnetPort"}, {&form.ipv6PrefixLength, "ipv6PrefixLength"}};
  for (const auto& [text, entry] : entries)
    if (!ReadInteger(*text)) return NotAnInteger(entry);
  return std::nullopt;
}

Checked<DeviceConfig> TakeForm(const DeviceConfig& record, const ConfigurationForm& form) {
  DeviceConfig c = record;
  // Every IPv4 address complete, whatever the DHCP setting.
  const struct {
    const std::optional<IPv4Bytes>& entry;
    IPv4Bytes* field;
    const char* message;
  } addresses[] = {
      {form.ipAddress, &c.ipAddress, "Fields of IP Address can't be empty!"},
      {form.subnetMask, &c.subnetMask, "Fields of Subnet Mask can't be empty!"},
      {form.gatewayAddress, &c.gatewayAddress, "Fields of Gateway IP can't be empty!"},
      {form.dnsAddress, &c.dnsAddress, "Fields of DNS IP can't be empty!"},
  };
  for (const auto& a : addresses) {
    if (!a.entry) return Warn(a.message);
    *a.field = *a.entry;
  }
  const struct {
    const std::string& text;
    const char* entry;
    std::int32_t* field;
    const char* message;
  } ports[] = {
      {form.webPort, "webPort", &c.webPort, "The value of HTTP Port is out of the limitation!"},
      {form.telnetPort, "telnetPort", &c.telnetPort, "The value of Telnet Port is out of the limitation!"},
  };
  for (const auto& p : ports) {
    const auto value = ReadInteger(p.text);
    if (!value) return NotAnInteger(p.entry);
    if (*value < 1 || *value > 65535) return Warn(p.message);
    *p.field = *value;
  }
  // A zone outside the list stays the card's own.
  if (form.timeZone >= 0) c.timeZone = std::uint8_t(form.timeZone);
  const auto prefix = ReadInteger(form.ipv6PrefixLength);
  if (!prefix) return NotAnInteger("ipv6PrefixLength");

  // A radio pair without a choice keeps the card's own value.
  if (form.telnet >= 0) c.telnetEnabled = std::uint8_t(1 - form.telnet);
  if (form.web >= 0) c.webEnabled = std::uint8_t(1 - form.web);
  // A class the user left as it showed keeps the card's own bits: a pair the
  // card reports as 3, shown as "Allow Any", goes back as 3, and the bits
  // above the three pairs go back as they came. A class changed takes its
  // radio index at the low bit of its pair.
  const ConfigurationForm shown = FormOf(record);
  std::int32_t limits = c.userLimits & ~std::int32_t(0x3F);
  for (int k = 0; k < kUserClasses; ++k) {
    const int shift = 2 * k;
    const RadioChoice v = form.userLimits[std::size_t(k)];
    const bool changed = v >= 0 && v != shown.userLimits[std::size_t(k)];
    limits |= (changed ? v : (c.userLimits >> shift) & 3) << shift;
  }
  c.userLimits = limits;
  if (form.dhcp >= 0) c.dhcpClient = std::uint8_t(1 - form.dhcp);
  c.hostName = form.hostName;
  c.systemContact = form.systemContact;
  c.systemLocation = form.systemLocation;
  if (form.timeMode >= 0) c.timeMode = std::uint8_t(form.timeMode);
  c.timeServer1 = form.timeServer1;
  c.timeServer2 = form.timeServer2;
  if (form.dhcpv6 >= 0) c.dhcpv6Client = std::uint8_t(1 - form.dhcpv6);

  if (auto refusal = TakeDateTime(form, c)) return *refusal;
  // With DHCPv6 on, the card's own IPv6 values go back unchanged.
  if (c.dhcpv6Client == 0 && c.hasIPv6) {
    if (auto refusal = TakeIPv6(form, c)) return *refusal;
    c.ipv6PrefixLength = std::uint8_t(*prefix);
  }
  return c;
}

std::optional<Refusal> CheckSendable(const CardAccess& card, const DeviceConfig& record) {
  if (BuildSetConfigure(card, record).result == BuildResult::TooLong) return Warn(kTooLongToSend);
  return std::nullopt;
}

}  // namespace corvane
