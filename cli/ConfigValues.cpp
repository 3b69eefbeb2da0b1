// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ConfigValues.h"

#include <algorithm>
#include <cstdio>

#include "cli/Command.h"
#include "cli/Output.h"

namespace corvane::cli {

namespace {

// date and time come whole; the record's year to second come as parts of them.
constexpr const char* kDate = "date";
constexpr const char* kTime = "time";

// The index is the part's place in the month/day/year text that Compose prints, so it must stay in
// step with the format and the argument order ApplyToForm passes. -1 tells the caller that the
// kind is no part of a date.
int DatePart(FieldKind kind) {
  switch (kind) {
    case FieldKind::Month: return 0;
    case FieldKind::Day: return 1;
    case FieldKind::Year: return 2;
    default: return -1;
  }
}

int TimePart(FieldKind kind) {
  switch (kind) {
    case FieldKind::Hour: return 0;
    case FieldKind::Minute: return 1;
    case FieldKind::Second: return 2;
    default: return -1;
  }
}

// The argument (UTF-8) as the field's Latin-1 bytes; a character the field
// would not take is refused with the reason.
std::optional<std::string> FieldText(const std::string& utf8, std::string& why) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    unsigned c = static_cast<unsigned char>(utf8[i]);
    if (c >= 0x80) {
      if ((c & 0xE0) != 0xC0 || i + 1 >= utf8.size() || (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80) {
        why = "holds a character outside Latin-1 (or text that is not UTF-8)";
        return std::nullopt;
      }
      c = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
    }
    if (c == '\t') {
      why = "holds a tab, which would shift every later field on the wire";
      return std::nullopt;
    }
    if (c < 0x20 || c == 0x7F) {
      why = "holds a control character";
      return std::nullopt;
    }
    out += char(c);
  }
  return out;
}

// Takes an optional sign and then digits only; an empty text or a lone sign gives nothing. The
// length is capped before std::stol sees the text, since std::stol throws on a number it cannot
// hold. Both bounds are inclusive.
std::optional<long> WholeNumber(const std::string& s, long low, long high) {
  std::size_t i = s.size() > 0 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size() || s.size() > 12) return std::nullopt;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  const long v = std::stol(s);
  if (v < low || v > high) return std::nullopt;
  return v;
}

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

bool AllDigits(const std::string& s) { return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos; }

// The words a typo was meant to be, case apart: "timeserver1" and
// "TIMESERVER1" both find timeServer1.
std::vector<std::string> NearestAnyCase(const std::string& typed, const std::vector<std::string>& known) {
  std::vector<std::string> lower;
  for (const std::string& k : known) lower.push_back(Lower(k));
  std::vector<std::string> out;
  for (const std::string& w : NearestWords(Lower(typed), lower))
    for (std::size_t i = 0; i < known.size(); ++i)
      if (lower[i] == w && std::find(out.begin(), out.end(), known[i]) == out.end()) out.push_back(known[i]);
  return out;
}

// "; did you mean X or Y?", a word that holds a blank in quotes; or "".
std::string Suggestion(const std::string& typed, const std::vector<std::string>& known) {
  const auto words = NearestAnyCase(typed, known);
  if (words.empty()) return {};
  std::string out = "; did you mean ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    out += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") +
           (w.find(' ') == std::string::npos ? w : "\"" + w + "\"");
  }
  return out + "?";
}

struct NamedNumber {
  const char* word;
  long number;
};

// A value given by one of its names, in any case.
std::optional<long> ByName(const std::string& text, const std::vector<NamedNumber>& names) {
  for (const NamedNumber& n : names)
    if (Lower(text) == n.word) return n.number;
  return std::nullopt;
}

// The user classes by the names userLimits takes, from bit 0 upward.
const std::vector<std::string> kClassNames = {"admin", "manager", "readonly"};
const std::vector<std::string> kLimitNames = {"lan", "any"};  // In The LAN (0), Allow Any (1)

constexpr const char* kUserLimitsTakes =
    "takes admin, manager and readonly, each :any (Allow Any) or :lan (In The LAN), as in "
    "admin:any,manager:lan,readonly:lan (a class left out keeps its setting), or the sum of 1 (administrator), "
    "4 (device manager) and 16 (read-only user) for the classes allowed from anywhere";

// userLimits by its number, which names every class, or by CLASS:LIMIT items.
bool UserLimitsValue(const std::string& text, Assignment& a, std::string& why) {
  a.number = 0;
  a.classes = 0;
  if (AllDigits(text)) {
    // Each class's choice at the low bit of its pair.
    const auto v = WholeNumber(text, 0, 21);
    a.number = v.value_or(0);
    a.classes = 7;
    why = kUserLimitsTakes;
    return v && (*v & ~21L) == 0;
  }
  for (std::size_t start = 0;;) {
    const std::size_t end = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, end - start);
    const std::size_t colon = item.find(':');
    const std::string who = item.substr(0, colon), limit = colon == std::string::npos ? "" : item.substr(colon + 1);
    const auto k = std::find(kClassNames.begin(), kClassNames.end(), Lower(who)) - kClassNames.begin();
    const auto allowed = std::find(kLimitNames.begin(), kLimitNames.end(), Lower(limit)) - kLimitNames.begin();
    if (k == long(kClassNames.size()) || allowed == long(kLimitNames.size())) {
      why = kUserLimitsTakes;
      why += k == long(kClassNames.size()) ? Suggestion(who, kClassNames) : Suggestion(limit, kLimitNames);
      return false;
    }
    if ((a.classes >> k) & 1) {
      why = "names " + kClassNames[std::size_t(k)] + " twice; it " + kUserLimitsTakes;
      return false;
    }
    a.classes |= 1 << k;
    a.number |= long(allowed) << (2 * k);
    if (end == text.size()) return true;
    start = end + 1;
  }
}

// Checks one value as far as it can be without the card; the reason when not.
bool CheckValue(Assignment& a, Assignments& out, std::string& why) {
  const std::string& text = a.value;
  if (!a.field) return true;  // date and time: the form's own checks judge them
  switch (a.field->kind) {
    case FieldKind::Text:
      if (text.size() > a.field->typedLimit) {
        why = "is longer than " + std::to_string(a.field->typedLimit) + " characters";
        return false;
      }
      return true;
    case FieldKind::IPv4:
      why = "is not an IPv4 address (four numbers 0 to 255)";
      return ParseDottedQuad(text).has_value();
    case FieldKind::Flag:
    case FieldKind::TimeMode: {
      const bool flag = a.field->kind == FieldKind::Flag;
      const std::vector<NamedNumber> names =
          flag ? std::vector<NamedNumber>{{"enabled", 1}, {"disabled", 0}, {"1", 1}, {"0", 0}}
               : std::vector<NamedNumber>{{"sntp", 0}, {"manual", 1}, {"0", 0}, {"1", 1}};
      if (const auto v = ByName(text, names)) {
        a.number = *v;
        return true;
      }
      why = flag ? "takes enabled or disabled (or 1 or 0)" : "takes sntp or manual (or 0 or 1)";
      why += Suggestion(text, flag ? std::vector<std::string>{"enabled", "disabled"}
                                   : std::vector<std::string>{"sntp", "manual"});
      return false;
    }
    case FieldKind::TimeZone: {
      const auto v = FindTimeZone(text, TimeZoneTexts(), why);
      a.number = v.value_or(0);
      return v.has_value();
    }
    case FieldKind::UserLimits:
      return UserLimitsValue(text, a, why);
    case FieldKind::Year:
    case FieldKind::Month:
    case FieldKind::Day:
    case FieldKind::Hour:
    case FieldKind::Minute:
    case FieldKind::Second: {
      const auto v = WholeNumber(text, -99999999, 99999999);
      a.number = v.value_or(0);
      const int date = DatePart(a.field->kind);
      (date >= 0 ? out.dateParts[date] : out.timeParts[TimePart(a.field->kind)]) = a.number;
      why = "is not a whole number";
      return v.has_value();
    }
    case FieldKind::PrefixLength: {
      if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        why = "takes digits only";
        return false;
      }
      // The card keeps a byte: a longer prefix would be written cut.
      why = "is a prefix length, 0 to 128";
      return text.size() <= 3 && std::stoi(text) <= 128;
    }
    case FieldKind::IPv6:
      for (char& c : a.value)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');  // as the field types it
      return true;
    case FieldKind::Port:
      return true;  // the form's own checks judge them
  }
  return true;
}

}  // namespace

std::optional<int> OffsetMinutes(const std::string& t) {
  if (t.size() < 3 || Lower(t.substr(0, 3)) != "gmt") return std::nullopt;
  if (t.size() == 3) return 0;
  if (t[3] != '+' && t[3] != '-') return std::nullopt;
  std::size_t i = 4;
  int hours = 0;
  while (i < t.size() && i < 6 && t[i] >= '0' && t[i] <= '9') hours = hours * 10 + (t[i++] - '0');
  if (i == 4) return std::nullopt;
  int minutes = 0;
  if (i < t.size()) {
    if (t.size() != i + 3 || t[i] != ':' || !AllDigits(t.substr(i + 1))) return std::nullopt;
    minutes = std::stoi(t.substr(i + 1));
    if (minutes > 59) return std::nullopt;
  }
  const int east = hours * 60 + minutes;
  return t[3] == '-' ? -east : east;
}

std::string ZoneOffset(const std::string& zone) { return zone.substr(0, zone.find(' ')); }

std::vector<std::string> TimeZoneTexts() { return {kTimeZones.begin(), kTimeZones.end()}; }

std::optional<int> FindTimeZone(const std::string& value, const std::vector<std::string>& zones, std::string& why) {
  const int count = int(zones.size());
  const std::string takes = "takes a zone of the list that \"corvane-cli config zones\" prints: its index, 0 to " +
                            std::to_string(count - 1) +
                            ", its text as the list shows it, or its offset (GMT, GMT+01, GMT+1, GMT-03:30)";
  if (AllDigits(value)) {
    if (value.size() <= 9 && std::stol(value) < count) return int(std::stol(value));
    why = takes;
    return std::nullopt;
  }
  for (int i = 0; i < count; ++i)
    if (zones[std::size_t(i)] == value) return i;
  for (int i = 0; i < count; ++i)
    if (Lower(zones[std::size_t(i)]) == Lower(value)) return i;
  if (const auto minutes = OffsetMinutes(value)) {
    std::vector<int> at;
    for (int i = 0; i < count; ++i)
      if (OffsetMinutes(ZoneOffset(zones[std::size_t(i)])) == minutes) at.push_back(i);
    if (at.size() == 1) return at[0];
    if (at.empty()) {
      why = takes + "; no zone of the list is at " + value;
      return std::nullopt;
    }
    why = "takes one zone, and " + std::to_string(at.size()) + " zones of the list are at " + value + ":";
    for (std::size_t k = 0; k < at.size(); ++k)
      why += (k ? ", " : " ") + std::to_string(at[k]) + " \"" + zones[std::size_t(at[k])] + "\"";
    why += "; give its index or its text";
    return std::nullopt;
  }
  why = takes + Suggestion(value, zones);
  return std::nullopt;
}

const char* const kValueNamesHelp =
    "Values by name, in any case: the flags dhcpClient, webEnabled,\n"
    "telnetEnabled and dhcpv6Client enabled or disabled (or 1 or 0); timeMode sntp\n"
    "or manual (or 0 or 1); timeZone a zone of the list that \"config zones\" prints,\n"
    "by its index, its text (\"GMT Dublin,Lisbon,London\") or its offset when one\n"
    "zone has it (GMT, GMT+01, GMT+1, GMT-03:30); userLimits admin, manager and\n"
    "readonly, each :any (Allow Any) or :lan (In The LAN), as in\n"
    "admin:any,manager:lan,readonly:lan (a class left out keeps its setting), or\n"
    "the sum of 1, 4 and 16 for the classes allowed from anywhere. JSON, reports and\n"
    "backups keep the numbers.";

std::vector<std::pair<std::string, std::vector<std::string>>> SettingValueWords() {
  std::vector<std::string> zones, limits;
  for (const char* zone : kTimeZones) zones.push_back(ZoneOffset(zone));
  for (int n = 0; n < 8; ++n) {
    std::string words;
    for (int k = 0; k < kUserClasses; ++k)
      words += (k ? "," : "") + kClassNames[std::size_t(k)] + ":" + kLimitNames[std::size_t((n >> (2 - k)) & 1)];
    limits.push_back(words);
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const ConfigField& f : kConfigFields) {
    const std::string word = std::string(f.name) + "=";
    if (f.kind == FieldKind::Flag) out.push_back({word, {"enabled", "disabled"}});
    else if (f.kind == FieldKind::TimeMode) out.push_back({word, {"sntp", "manual"}});
    else if (f.kind == FieldKind::TimeZone) out.push_back({word, zones});
    else if (f.kind == FieldKind::UserLimits) out.push_back({word, limits});
  }
  return out;
}

bool Assignments::Names(const std::string& name) const {
  return std::any_of(list.begin(), list.end(), [&](const Assignment& a) { return a.name == name; });
}

std::vector<std::string> SettingWords() {
  std::vector<std::string> words;
  for (const ConfigField& f : kConfigFields) words.push_back(std::string(f.name) + "=");
  words.push_back(std::string(kDate) + "=");
  words.push_back(std::string(kTime) + "=");
  return words;
}

std::string SettingNames() {
  std::string out, line;
  for (std::string name : SettingWords()) {
    // Drops the "=" that SettingWords adds for the completion, so both lists come from one source
    // and cannot drift apart.
    name.pop_back();
    // Every name brings a leading space, so a line ends up at most 73 characters wide: 60 so far
    // and a name of 12 still fit, a name of 13 starts a new line.
    if (line.size() + name.size() > 72) out += line + "\n", line.clear();
    line += " " + name;
  }
  return out + line;
}

std::optional<Assignments> ParseAssignments(const std::vector<std::string>& args, std::string& error) {
  Assignments out;
  for (const std::string& arg : args) {
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const ConfigField* field = eq == std::string::npos ? nullptr : FindConfigField(name);
    if (eq == std::string::npos || (!field && name != kDate && name != kTime)) {
      if (eq == std::string::npos) {
        error = EscapedLocal(arg) + " is not FIELD=VALUE";
      } else {
        std::vector<std::string> known = SettingWords();
        for (std::string& w : known) w.pop_back();
        const std::string hint = Suggestion(name, known);
        error = "unknown field " + EscapedLocal(name) + (hint.empty() ? "" : ":" + hint.substr(1)) + " (see --help for the names)";
      }
      return std::nullopt;
    }
    if (out.Names(name)) {
      error = name + " is given twice";
      return std::nullopt;
    }
    std::string why;
    const auto text = FieldText(arg.substr(eq + 1), why);
    if (!text) {
      error = name + " " + why;
      return std::nullopt;
    }
    Assignment a{field, name, *text};
    if (!CheckValue(a, out, why)) {
      error = name + "=" + EscapedLocal(arg.substr(eq + 1)) + ": " + name + " " + why;
      return std::nullopt;
    }
    out.list.push_back(a);
  }
  if (out.Names(kDate) && !out.dateParts.empty()) {
    error = "date= or year, month and day, not both";
    return std::nullopt;
  }
  if (out.Names(kTime) && !out.timeParts.empty()) {
    error = "time= or hour, minute and second, not both";
    return std::nullopt;
  }
  return out;
}

namespace {

// A radio pair's choice: taken when the card lets a user change it, or when
// it already shows it.
bool Choose(RadioChoice& pair, RadioChoice choice, bool offered) { return pair == choice || (offered && (pair = choice, true)); }

// Starts from the record's three numbers and replaces those that were given. With a record of 7,
// 15, 2024 and only part 0 given as 3, the date format yields "03/15/2024".
std::string Compose(const std::map<int, long>& parts, const char* format, long a, long b, long c) {
  long p[3] = {a, b, c};
  for (const auto& [index, value] : parts) p[index] = value;
  char text[64];
  std::snprintf(text, sizeof text, format, p[0], p[1], p[2]);
  return text;
}

}  // namespace

bool ApplyToForm(const Assignments& values, const DeviceConfig& record, const FormOffers& offers,
                 ConfigurationForm& form, std::string& error) {
  const auto refused = [&](const std::string& name) {
    error = name + " cannot be changed on this card: the dialog shows it disabled";
    return false;
  };
  for (const Assignment& a : values.list) {
    if (!a.field) {
      (a.name == kDate ? form.date : form.time) = a.value;
      continue;
    }
    const ConfigField& f = *a.field;
    // The IPv6 entries take a value only on a card that reports them.
    if (f.needs == FieldNeeds::IPv6 && !offers.ipv6 && f.kind != FieldKind::Flag) return refused(a.name);
    switch (f.kind) {
      case FieldKind::Text:
        if (f.wire == 1) form.systemContact = a.value;
        else if (f.wire == 2) form.hostName = a.value;
        else if (f.wire == 3) form.systemLocation = a.value;
        else if (f.wire == 15) form.timeServer1 = a.value;
        else form.timeServer2 = a.value;
        break;
      case FieldKind::IPv4: {
        const auto bytes = ParseDottedQuad(a.value);
        std::optional<IPv4Bytes>* entries[] = {&form.ipAddress, &form.subnetMask, &form.gatewayAddress, &form.dnsAddress};
        *entries[f.wire - 4] = bytes;
        break;
      }
      case FieldKind::Flag: {
        // Enable is the first button.
        RadioChoice* pairs[] = {&form.dhcp, &form.web, &form.telnet};
        RadioChoice& pair = f.wire == 28 ? form.dhcpv6 : *pairs[f.wire - 8];
        if (!Choose(pair, a.number ? 0 : 1, f.wire != 28 || offers.ipv6)) return refused(a.name);
        break;
      }
      case FieldKind::TimeMode:
        form.timeMode = RadioChoice(a.number);
        break;
      case FieldKind::TimeZone:
        form.timeZone = int(a.number);
        break;
      case FieldKind::Port:
        (f.wire == 11 ? form.webPort : form.telnetPort) = a.value;
        break;
      case FieldKind::UserLimits:
        for (int k = 0; k < kUserClasses; ++k) {
          if (!((a.classes >> k) & 1)) continue;  // left as the card has it
          const bool shown = k < 2 || offers.readOnlyUser;
          if (!Choose(form.userLimits[std::size_t(k)], (a.number >> (2 * k)) & 1, offers.userLimits && shown))
            return refused(a.name);
        }
        break;
      case FieldKind::IPv6:
        (f.wire == 24 ? form.ipv6Address : f.wire == 26 ? form.ipv6Gateway : form.ipv6Dns) = a.value;
        break;
      case FieldKind::PrefixLength:
        form.ipv6PrefixLength = a.value;
        break;
      default:
        break;  // the date and time parts, composed below
    }
  }
  // The card takes IPv6 values only with DHCPv6 off: written with it on,
  // they would be dropped while the card answers "OK".
  if (form.dhcpv6 != 1)
    for (const Assignment& a : values.list)
      if (a.field && a.field->needs == FieldNeeds::IPv6 && a.field->kind != FieldKind::Flag) {
        error = a.name + " is not taken while the card's DHCPv6 client is on: set dhcpv6Client=0 too";
        return false;
      }
  if (!values.dateParts.empty())
    form.date = Compose(values.dateParts, "%02ld/%02ld/%04ld", record.month, record.day, record.year);
  if (!values.timeParts.empty())
    form.time = Compose(values.timeParts, "%02ld:%02ld:%02ld", record.hour, record.minute, record.second);
  return true;
}

std::string Listing(const DeviceConfig& c, const FormOffers& offers) {
  const ConfigurationForm f = FormOf(c);
  std::string out;
  const auto line = [&](const std::string& label, const std::string& value) {
    std::string l = "  " + label;
    // Pads to column 32 so that the values line up; a label too long for that still gets one
    // space.
    l.resize(std::max<std::size_t>(l.size() + 1, 32), ' ');
    out += l + Printable(value) + "\n";
  };
  const std::string none = "(not reported by the card)";
  // Shows the card's raw number when the form has neither button chosen, so an unexpected value
  // stays visible.
  const auto radio = [&](RadioChoice choice, const char* first, const char* second, int cardValue) {
    if (choice == 0) return std::string(first);
    if (choice == 1) return std::string(second);
    return "(neither: the card reports " + std::to_string(cardValue) + ")";
  };
  const auto address = [](const std::optional<IPv4Bytes>& a) { return a ? FormatIPv4(*a) : std::string(); };
  out += "System Identification\n";
  line("*Host Name(NetBIOS):", f.hostName);
  line("System Contactor:", f.systemContact);
  line("System Location:", f.systemLocation);
  out += "Date/Time\n";
  line("Time:", radio(f.timeMode, "*SNTP", "Manual", c.timeMode));
  // A negative index means no zone is selected, and must not reach the table.
  line("Time Zone:", f.timeZone >= 0 ? kTimeZones[std::size_t(f.timeZone)]
                                     : "(none: the card reports " + std::to_string(c.timeZone) + ")");
  line("*1st Time Server Name or IP:", f.timeServer1);
  line("2nd Time Server Name or IP:", f.timeServer2);
  line("Set Current Time:", f.date + " " + f.time);
  out += "User Limitation\n";
  const auto limit = [&](int k) {
    if (!offers.userLimits) return none;
    // Each class has two bits in the record, so the mask is 3 and not 1: a raw 2 or 3 can then be
    // reported as it is.
    return radio(f.userLimits[std::size_t(k)], "In The LAN", "Allow Any", (c.userLimits >> (2 * k)) & 3);
  };
  line("Administrator:", limit(0));
  line(offers.managerLabel, limit(1));
  if (offers.readOnlyUser) line(offers.readOnlyLabel, limit(2));
  out += "IPv4\n";
  line("BOOTP/DHCP Client:", radio(f.dhcp, "Enable", "*Disable", c.dhcpClient));
  line("*IP Address:", address(f.ipAddress));
  line("*Subnet Mask:", address(f.subnetMask));
  line("Gateway IP:", address(f.gatewayAddress));
  line("DNS IP:", address(f.dnsAddress));
  out += "IPv6\n";
  // A card without IPv6 keeps these rows with a note in place of values, whereas the read-only
  // user's row above is left out altogether.
  line("DHCPv6 Client:", offers.ipv6 ? radio(f.dhcpv6, "Enable", "*Disable", c.dhcpv6Client) : none);
  line("*IP Address:", offers.ipv6 ? f.ipv6Address : none);
  line("*Prefix Length:", offers.ipv6 ? f.ipv6PrefixLength : none);
  line("Gateway IP:", offers.ipv6 ? f.ipv6Gateway : none);
  line("DNS IP:", offers.ipv6 ? f.ipv6Dns : none);
  out += "System Configuration\n";
  line("HTTP Server:", radio(f.web, "Enable", "Disable", c.webEnabled));
  line("Telnet Server:", radio(f.telnet, "Enable", "Disable", c.telnetEnabled));
  line("HTTP Server Port:", f.webPort);
  line("Telnet Server Port:", f.telnetPort);
  return out;
}

std::optional<std::string> PerCardField(const Assignments& values) {
  for (const char* name : {"ipAddress", "hostName", "ipv6Address"})
    if (values.Names(name))
      return std::string(name) + " is a card's own: one value for several cards would give them all the same; "
                                 "set it for one card at a time";
  return std::nullopt;
}

std::optional<Refusal> CheckValuesAlone(const Assignments& values) {
  // A card of every block, with DHCPv6 off so that the IPv6 texts are judged.
  DeviceConfig any;
  any.hasUserLimits = any.hasIPv6 = true;
  any.dhcpv6Client = 0;
  any.webPort = any.telnetPort = 80;
  ConfigurationForm form = FormOf(any);
  std::string error;
  if (!ApplyToForm(values, any, OffersFor(any, {}, {}), form, error)) return std::nullopt;  // judged per card
  const Checked<DeviceConfig> taken = TakeForm(any, form);
  if (const auto* refusal = std::get_if<Refusal>(&taken)) return *refusal;
  return std::nullopt;
}

Checked<DeviceConfig> WantedRecord(const Assignments& values, const DeviceConfig& read) {
  ConfigurationForm form = FormOf(read);
  std::string error;
  if (!ApplyToForm(values, read, OffersFor(read, {}, {}), form, error)) return Refusal{error, {}, NoticeIcon::None, {}};
  return TakeForm(read, form);
}

std::vector<std::string> NamedFields(const Assignments& values) {
  std::vector<std::string> names;
  for (const Assignment& a : values.list) names.push_back(a.name);
  return names;
}

}  // namespace corvane::cli
