// config get|set|reset: the main window's Configuration... button for one
// card, the Configuration dialog answered from the arguments.
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/Backup.h"
#include "cli/ConfigRead.h"
#include "cli/Credentials.h"
#include "cli/DeviceArgs.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "platform/Files.h"
#include "app/ConfigurationOperation.h"
#include "wire/Framing.h"
#include "window/Headless.h"

namespace corvane::cli {
namespace {
using enum ConfigurationIds::Id;
using Id = ConfigurationIds::Id;

SecretSource PasswordFor(const std::string& device) {
  return {"password", "CORVANE_PASSWORD", "--password-file", "Password for " + device + ": "};
}

// ---- FIELD=VALUE --------------------------------------------------------

enum class Kind { Text, Address, Flag, Mode, Zone, Port, Limits, DatePart, TimePart, Date, Time, IPv6, Prefix };

struct Setting {
  const char* name;
  Kind kind;
  Id id = IDC_CFG_OK;
  Id second = IDC_CFG_OK;  // the other radio button of a pair
  int limit = 0;           // text fields: what typing takes
  int part = 0;            // date and time parts: which of the three
};

// The record's names, date and time; each with the control it is typed into.
const Setting kSettings[] = {
    {"systemContact", Kind::Text, IDC_CONTACT, IDC_CFG_OK, 16},
    {"hostName", Kind::Text, IDC_HOST_NAME, IDC_CFG_OK, 16},
    {"systemLocation", Kind::Text, IDC_LOCATION, IDC_CFG_OK, 16},
    {"ipAddress", Kind::Address, IDC_IP_ADDRESS},
    {"subnetMask", Kind::Address, IDC_SUBNET_MASK},
    {"gatewayAddress", Kind::Address, IDC_GATEWAY},
    {"dnsAddress", Kind::Address, IDC_DNS},
    {"dhcpClient", Kind::Flag, IDC_DHCP_ENABLE, IDC_DHCP_DISABLE},
    {"webEnabled", Kind::Flag, IDC_HTTP_ENABLE, IDC_HTTP_DISABLE},
    {"telnetEnabled", Kind::Flag, IDC_TELNET_ENABLE, IDC_TELNET_DISABLE},
    {"webPort", Kind::Port, IDC_HTTP_PORT},
    {"telnetPort", Kind::Port, IDC_TELNET_PORT},
    {"timeMode", Kind::Mode, IDC_SNTP, IDC_MANUAL},
    {"timeZone", Kind::Zone, IDC_TIME_ZONE},
    {"timeServer1", Kind::Text, IDC_TIME_SERVER1, IDC_CFG_OK, 51},
    {"timeServer2", Kind::Text, IDC_TIME_SERVER2, IDC_CFG_OK, 52},
    {"year", Kind::DatePart, IDC_DATE, IDC_CFG_OK, 0, 2},
    {"month", Kind::DatePart, IDC_DATE, IDC_CFG_OK, 0, 0},
    {"day", Kind::DatePart, IDC_DATE, IDC_CFG_OK, 0, 1},
    {"hour", Kind::TimePart, IDC_TIME, IDC_CFG_OK, 0, 0},
    {"minute", Kind::TimePart, IDC_TIME, IDC_CFG_OK, 0, 1},
    {"second", Kind::TimePart, IDC_TIME, IDC_CFG_OK, 0, 2},
    {"userLimits", Kind::Limits},
    {"ipv6Address", Kind::IPv6, IDC_IPV6_ADDRESS},
    {"ipv6PrefixLength", Kind::Prefix, IDC_IPV6_PREFIX},
    {"ipv6Gateway", Kind::IPv6, IDC_IPV6_GATEWAY},
    {"ipv6Dns", Kind::IPv6, IDC_IPV6_DNS},
    {"dhcpv6Client", Kind::Flag, IDC_DHCPV6_ENABLE, IDC_DHCPV6_DISABLE},
    {"date", Kind::Date, IDC_DATE},
    {"time", Kind::Time, IDC_TIME},
};

// The names, wrapped for the help.
std::string SettingNames() {
  std::string out, line;
  for (const Setting& s : kSettings) {
    if (line.size() + std::string(s.name).size() > 72) out += line + "\n", line.clear();
    line += std::string(" ") + s.name;
  }
  return out + line;
}

const Setting* FindSetting(const std::string& name) {
  for (const Setting& s : kSettings)
    if (name == s.name) return &s;
  return nullptr;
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

std::optional<long> WholeNumber(const std::string& s, long low, long high) {
  std::size_t i = s.size() > 0 && (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size() || s.size() > 12) return std::nullopt;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  const long v = std::stol(s);
  if (v < low || v > high) return std::nullopt;
  return v;
}

// One FIELD=VALUE, checked as far as it can be without the card.
struct Assignment {
  const Setting* setting;
  std::string value;  // as the field takes it
  long number = 0;
};

struct Assignments {
  std::vector<Assignment> list;
  std::map<int, long> dateParts, timeParts;  // part -> value
};

std::optional<Assignments> ParseAssignments(const std::vector<std::string>& args, std::string& error) {
  Assignments out;
  std::map<std::string, bool> seen;
  for (const std::string& arg : args) {
    const auto eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const Setting* s = eq == std::string::npos ? nullptr : FindSetting(name);
    if (!s) {
      error = eq == std::string::npos ? arg + " is not FIELD=VALUE" : "unknown field " + name +
                                                                          " (see --help for the names)";
      return std::nullopt;
    }
    if (seen[name]) {
      error = name + " is given twice";
      return std::nullopt;
    }
    seen[name] = true;
    std::string why;
    const auto text = FieldText(arg.substr(eq + 1), why);
    if (!text) {
      error = name + " " + why;
      return std::nullopt;
    }
    Assignment a{s, *text};
    bool ok = true;
    switch (s->kind) {
      case Kind::Text:
        if (int(text->size()) > s->limit) why = "is longer than " + std::to_string(s->limit) + " characters", ok = false;
        break;
      case Kind::Address:
        ok = ParseDottedQuad(*text).has_value();
        why = "is not an IPv4 address (four numbers 0 to 255)";
        break;
      case Kind::Flag:
      case Kind::Mode: {
        const auto v = WholeNumber(*text, 0, 1);
        ok = v && text->size() == 1;
        a.number = v.value_or(0);
        why = "is 0 or 1";
        break;
      }
      case Kind::Zone: {
        const auto v = WholeNumber(*text, 0, kTimeZoneCount - 1);
        ok = v.has_value() && (*text)[0] != '+' && (*text)[0] != '-';
        a.number = v.value_or(0);
        why = "is the index of a time zone, 0 to 27 (13 is \"GMT Dublin,Lisbon,London\")";
        break;
      }
      case Kind::Limits: {
        // Each user class is "In The LAN" (0) or "Allow Any" (1), at bits 0, 2 and 4.
        const auto v = WholeNumber(*text, 0, 21);
        ok = v && (*v & ~21L) == 0 && (*text)[0] != '+';
        a.number = v.value_or(0);
        why = "is a sum of 1 (administrator), 4 (device manager) and 16 (read-only user)";
        break;
      }
      case Kind::DatePart:
      case Kind::TimePart: {
        const auto v = WholeNumber(*text, -99999999, 99999999);
        ok = v.has_value();
        a.number = v.value_or(0);
        (s->kind == Kind::DatePart ? out.dateParts : out.timeParts)[s->part] = a.number;
        why = "is not a whole number";
        break;
      }
      case Kind::Prefix:
        ok = text->find_first_not_of("0123456789") == std::string::npos;
        why = "takes digits only";
        break;
      case Kind::IPv6:
        for (char& c : a.value)
          if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');  // as the field types it
        break;
      case Kind::Port:
      case Kind::Date:
      case Kind::Time:
        break;  // the dialog's own checks judge them
    }
    if (!ok) {
      error = name + "=" + arg.substr(eq + 1) + ": " + name + " " + why;
      return std::nullopt;
    }
    out.list.push_back(a);
  }
  if (seen["date"] && !out.dateParts.empty()) {
    error = "date= or year, month and day, not both";
    return std::nullopt;
  }
  if (seen["time"] && !out.timeParts.empty()) {
    error = "time= or hour, minute and second, not both";
    return std::nullopt;
  }
  return out;
}

// Puts the values into the open dialog as a user would; false (with the
// reason) where the dialog does not let them in.
bool Apply(const Assignments& values, HeadlessView& v, const DeviceConfig& record, std::string& error) {
  const auto refused = [&](const Setting& s) {
    error = std::string(s.name) + " cannot be changed on this card: the dialog shows it disabled";
    return false;
  };
  const auto press = [&](const Setting& s, Id id) {
    return v.Control(id).IsChecked() || v.Press(id) || refused(s);
  };
  for (const Assignment& a : values.list) {
    const Setting& s = *a.setting;
    switch (s.kind) {
      case Kind::Text:
      case Kind::Port:
      case Kind::Date:
      case Kind::Time:
      case Kind::IPv6:
      case Kind::Prefix:
        if (!v.Type(s.id, a.value)) return refused(s);
        break;
      case Kind::Address: {
        const IPv4Bytes b = *ParseDottedQuad(a.value);
        if (!v.TypeAddress(s.id, {b[0], b[1], b[2], b[3]})) return refused(s);
        break;
      }
      case Kind::Flag:  // the first button is "Enable"
        if (!press(s, a.number ? s.id : s.second)) return false;
        break;
      case Kind::Mode:
        if (!press(s, a.number ? s.second : s.id)) return false;
        break;
      case Kind::Zone:
        if (v.Control(s.id).CurSel() != a.number && !v.Pick(s.id, int(a.number))) return refused(s);
        break;
      case Kind::Limits: {
        const std::pair<Id, Id> classes[] = {
            {IDC_ADMIN_LAN, IDC_ADMIN_ANY}, {IDC_MANAGER_LAN, IDC_MANAGER_ANY}, {IDC_READONLY_LAN, IDC_READONLY_ANY}};
        for (int i = 0; i < 3; ++i)
          if (!press(s, (a.number >> (2 * i)) & 1 ? classes[i].second : classes[i].first)) return false;
        break;
      }
      case Kind::DatePart:
      case Kind::TimePart:
        break;  // composed below
    }
  }
  const auto compose = [&](const std::map<int, long>& parts, const char* format, long a, long b, long c, Id id) {
    if (parts.empty()) return true;
    long p[3] = {a, b, c};
    for (const auto& [index, value] : parts) p[index] = value;
    char text[64];
    std::snprintf(text, sizeof text, format, p[0], p[1], p[2]);
    return v.Type(id, text) || refused(*FindSetting(id == IDC_DATE ? "date" : "time"));
  };
  return compose(values.dateParts, "%02ld/%02ld/%04ld", record.month, record.day, record.year, IDC_DATE) &&
         compose(values.timeParts, "%02ld:%02ld:%02ld", record.hour, record.minute, record.second, IDC_TIME);
}

// ---- The listing and the JSON of a card's configuration --------------------

// What the open dialog shows, box by box, under its own labels.
std::string Listing(HeadlessView& v, const DeviceConfig& c) {
  std::string out;
  const auto line = [&](const std::string& label, const std::string& value) {
    std::string l = "  " + label;
    l.resize(std::max<std::size_t>(l.size() + 1, 32), ' ');
    out += l + Printable(value) + "\n";
  };
  const auto shown = [&](Id id, const std::string& text) {
    return v.Control(id).IsEnabled() ? text : std::string("(not reported by the card)");
  };
  const auto radio = [&](Id first, Id second, int cardValue) {
    if (!v.Control(first).IsEnabled() && !v.Control(second).IsEnabled()) return std::string("(not reported by the card)");
    if (v.Control(first).IsChecked()) return v.Control(first).Text();
    if (v.Control(second).IsChecked()) return v.Control(second).Text();
    return "(neither: the card reports " + std::to_string(cardValue) + ")";
  };
  const auto text = [&](Id id) { return v.Control(id).Text(); };
  out += "System Identification\n";
  line("*Host Name(NetBIOS):", text(IDC_HOST_NAME));
  line("System Contactor:", text(IDC_CONTACT));
  line("System Location:", text(IDC_LOCATION));
  out += "Date/Time\n";
  line("Time:", radio(IDC_SNTP, IDC_MANUAL, c.timeMode));
  const int zone = v.Control(IDC_TIME_ZONE).CurSel();
  line("Time Zone:", zone >= 0 ? v.Control(IDC_TIME_ZONE).ItemString(zone)
                               : "(none: the card reports " + std::to_string(c.timeZone) + ")");
  line("*1st Time Server Name or IP:", text(IDC_TIME_SERVER1));
  line("2nd Time Server Name or IP:", text(IDC_TIME_SERVER2));
  line("Set Current Time:", text(IDC_DATE) + " " + text(IDC_TIME));
  out += "User Limitation\n";
  line("Administrator:", radio(IDC_ADMIN_LAN, IDC_ADMIN_ANY, c.userLimits & 3));
  line(text(IDC_MANAGER_LABEL), radio(IDC_MANAGER_LAN, IDC_MANAGER_ANY, (c.userLimits >> 2) & 3));
  if (v.Control(IDC_READONLY_LAN).IsVisible())
    line(text(IDC_READONLY_LABEL), radio(IDC_READONLY_LAN, IDC_READONLY_ANY, (c.userLimits >> 4) & 3));
  out += "IPv4\n";
  line("BOOTP/DHCP Client:", radio(IDC_DHCP_ENABLE, IDC_DHCP_DISABLE, c.dhcpClient));
  line("*IP Address:", text(IDC_IP_ADDRESS));
  line("*Subnet Mask:", text(IDC_SUBNET_MASK));
  line("Gateway IP:", text(IDC_GATEWAY));
  line("DNS IP:", text(IDC_DNS));
  out += "IPv6\n";
  line("DHCPv6 Client:", shown(IDC_DHCPV6_ENABLE, radio(IDC_DHCPV6_ENABLE, IDC_DHCPV6_DISABLE, c.dhcpv6Client)));
  line("*IP Address:", shown(IDC_IPV6_ADDRESS, text(IDC_IPV6_ADDRESS)));
  line("*Prefix Length:", shown(IDC_IPV6_PREFIX, text(IDC_IPV6_PREFIX)));
  line("Gateway IP:", shown(IDC_IPV6_GATEWAY, text(IDC_IPV6_GATEWAY)));
  line("DNS IP:", shown(IDC_IPV6_DNS, text(IDC_IPV6_DNS)));
  out += "System Configuration\n";
  line("HTTP Server:", radio(IDC_HTTP_ENABLE, IDC_HTTP_DISABLE, c.webEnabled));
  line("Telnet Server:", radio(IDC_TELNET_ENABLE, IDC_TELNET_DISABLE, c.telnetEnabled));
  line("HTTP Server Port:", text(IDC_HTTP_PORT));
  line("Telnet Server Port:", text(IDC_TELNET_PORT));
  return out;
}

// What every subcommand starts with: the card and its password.
struct Card {
  DeviceArg device;
  std::string password;
};

std::optional<Card> ReadCard(const Arguments& args, std::string& error) {
  const auto device = ParseDevice(args.Positionals().at(0), error);
  if (!device) return std::nullopt;
  const std::string who = (device->account.empty() ? "" : device->account + "@") + FormatIPv4(device->address);
  auto password = ObtainSecret(PasswordFor(who), args, error);
  if (!password) return std::nullopt;
  return Card{*device, *password};
}

const Positional kDevice = {"DEVICE", "ADDRESS or ACCOUNT@ADDRESS of the card"};
const char* kPasswordHelp =
    "The password comes from $CORVANE_PASSWORD, --password-file FILE, or a prompt\n"
    "when standard input is a terminal.";

class ConfigGet : public Command {
 public:
  ConfigGet()
      : Command("get", "print a card's configuration",
                std::string("Reads the card's configuration as the Configuration... button does and prints\n"
                            "it under the dialog's labels, or as JSON with the record's names.\n") +
                    kPasswordHelp) {
    options_ = {{"--json", "", "print the configuration as JSON"}, SecretFileOption(PasswordFor("the card"))};
    positionals_ = {kDevice};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    const bool json = args.Has("--json");
    std::string printed;
    Session session(io, invocation_, false);
    const ExitStatus status = session.Run(card->device, card->password, false, [&](HeadlessView& v, const DeviceConfig& c) {
      printed = json ? ConfigurationJsonText(c) : Listing(v, c);
      return DialogEnd::Cancelled;
    });
    io.out << printed;
    return status;
  }
};

// ---- Backup before change and dry runs ------------------------------------

// Saves the configuration as read before anything is written; false (the
// reason in the session's refusal_) stops the change.
bool BackUp(Session& session, const DeviceArg& device, const DeviceConfig& c, Streams io) {
  std::string error;
  const auto path = BackupConfiguration(FormatIPv4(device.address), c, error);
  if (!path) {
    session.refusal_ = "the configuration could not be backed up, so nothing was changed: " + error;
    return false;
  }
  io.err << "Configuration as read saved to " << *path << "\n";
  return true;
}

const Option kDryRun = {"--dry-run", "",
                        "print what would be sent to the card and send nothing (the card is not\n"
                        "even read, so its own checks and the backup are left out)"};

// A dry run sends nothing, not even the Configure that reads the card, so it
// tells the change requested, not the card's answer to it.
void DryRunHeader(Streams io, const DeviceArg& d, const std::string& then, bool identify = false) {
  io.out << "Dry run: nothing is sent.\n"
         << "Would send to " << FormatIPv4(d.address) << ", account \"" << Printable(d.account)
         << "\", password ********:\n"
         << (identify ? "  Discover (the card's version and model, asked of it alone)\n" : "")
         << "  Configure (read the configuration), saved as a backup under "
         << BackupDirectory([](const char* name) { return std::getenv(name); }) << "\n"
         << "  " << then << "\n";
}

std::optional<DeviceArg> DeviceOnly(const Arguments& args, std::string& error) {
  return ParseDevice(args.Positionals().at(0), error);
}

// Puts the values in and presses OK, after the backup.
DialogEnd Write(Session& session, const Assignments& values, const DeviceArg& device, HeadlessView& v,
                const DeviceConfig& c, Streams io) {
  if (!BackUp(session, device, c, io)) return DialogEnd::Failed;
  if (!Apply(values, v, c, session.refusal_)) return DialogEnd::Refused;
  v.Press(IDOK);
  return v.ended ? DialogEnd::Written : DialogEnd::Refused;
}

class ConfigSet : public Command {
 public:
  ConfigSet()
      : Command("set", "change settings of a card",
                std::string("Reads the card's configuration, puts each FIELD=VALUE into the Configuration\n"
                            "dialog and presses OK: the dialog's checks and messages apply, and the card\n"
                            "is written with everything else as it was read. FIELD is one of the names\n"
                            "that \"get --json\" prints (not hasUserLimits or hasIPv6), or date (MM/DD/YYYY)\n"
                            "or time (hh:mm:ss). Flags are 1 (enabled) or 0; timeMode 0 is SNTP, 1 manual;\n"
                            "timeZone is the index in the dialog's list; userLimits adds 1, 4 and 16 for\n"
                            "the classes allowed from anywhere. The configuration as read is saved first\n"
                            "under $XDG_STATE_HOME/corvane/backups (see \"config restore\"); when it cannot\n"
                            "be saved, nothing is changed.\n") +
                    kPasswordHelp + "\n\nFIELD:" + SettingNames()) {
    options_ = {kDryRun, SecretFileOption(PasswordFor("the card"))};
    positionals_ = {kDevice, {"FIELD=VALUE", "a setting and its new value", 1, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const std::vector<std::string> given(args.Positionals().begin() + 1, args.Positionals().end());
    const auto values = ParseAssignments(given, error);
    if (!values) return Fail(io, ExitStatus::BadArguments, error);
    if (args.Has("--dry-run")) {
      const auto device = DeviceOnly(args, error);
      if (!device) return Fail(io, ExitStatus::BadArguments, error);
      DryRunHeader(io, *device, "SetConfigure with everything as read but:");
      for (const std::string& g : given) io.out << "    " << Printable(g) << "\n";
      return ExitStatus::Done;
    }
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    Session session(io, invocation_, false);
    return session.Run(card->device, card->password, false, [&](HeadlessView& v, const DeviceConfig& c) {
      return Write(session, *values, card->device, v, c, io);
    });
  }
};

class ConfigReset : public Command {
 public:
  ConfigReset()
      : Command("reset", "return a card to its factory settings",
                std::string("Reads the card's configuration, presses Reset to Default in the Configuration\n"
                            "dialog and answers its question with Yes: the card returns to its factory\n"
                            "settings. The dialog offers this for firmware 1.12 or later and for a\n"
                            "Projector: the card is first asked for its version and model with a Discover\n"
                            "sent to it alone, as a discovered row would show them. The configuration as\n"
                            "read is saved first, as \"config set\" does.\n") +
                    kPasswordHelp) {
    options_ = {{"--yes", "", "confirm the reset (required)"}, kDryRun, SecretFileOption(PasswordFor("the card"))};
    positionals_ = {kDevice};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    if (!args.Has("--yes") && !args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "every setting of the card returns to its default: confirm with --yes");
    std::string error;
    if (args.Has("--dry-run")) {
      const auto device = DeviceOnly(args, error);
      if (!device) return Fail(io, ExitStatus::BadArguments, error);
      DryRunHeader(io, *device, "Reset (every setting returns to its factory value)", true);
      return ExitStatus::Done;
    }
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    Session session(io, invocation_, true);
    return session.Run(card->device, card->password, true, [&](HeadlessView& v, const DeviceConfig& c) {
      if (!v.Control(IDC_RESET_DEFAULT).IsEnabled() || !v.Control(IDC_RESET_DEFAULT).IsVisible()) {
        const std::string version = session.Version();
        session.refusal_ = version.empty() ? "the card did not tell its firmware version (no answer to Discover), "
                                             "so the dialog offers no Reset to Default"
                                           : "the card offers no Reset to Default (firmware " + Printable(version) +
                                                 "; it needs 1.12 or later)";
        return DialogEnd::Refused;
      }
      if (!BackUp(session, card->device, c, io)) return DialogEnd::Failed;
      if (!v.Press(IDC_RESET_DEFAULT)) {
        session.refusal_ = "Reset to Default could not be pressed";
        return DialogEnd::Refused;
      }
      return v.ended ? DialogEnd::Reset : DialogEnd::Refused;
    });
  }
};

// The fields of a backup that go to this card: those of its shape.
bool OfShape(const std::string& field, const DeviceConfig& c) {
  if (field == "userLimits") return c.hasUserLimits;
  return c.hasIPv6 || (field.rfind("ipv6", 0) != 0 && field != "dhcpv6Client");
}

std::string ShapeText(bool userLimits, bool ipv6) {
  return std::string(userLimits ? "with" : "without") + " user limits and " + (ipv6 ? "with" : "without") + " IPv6";
}

class ConfigRestore : public Command {
 public:
  ConfigRestore()
      : Command("restore", "write a saved configuration back to a card",
                std::string("Writes a configuration saved by \"config set\", \"config reset\" or \"get --json\"\n"
                            "back to a card: each field of FILE that differs from what the card reports\n"
                            "goes into the Configuration dialog as FIELD=VALUE would with \"config set\",\n"
                            "with the same checks. A file taken from a card of another shape (user\n"
                            "limits, IPv6) is refused. The configuration as read is saved first.\n") +
                    kPasswordHelp) {
    options_ = {kDryRun, SecretFileOption(PasswordFor("the card"))};
    positionals_ = {kDevice, {"FILE", "a saved configuration (JSON)"}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const std::string path = args.Positionals().at(1);
    const auto text = ReadRegularFile(path, 1 << 16);
    if (!text) return Fail(io, ExitStatus::BadArguments, "cannot read " + path);
    const auto backup = ReadBackup(*text, error);
    if (!backup) return Fail(io, ExitStatus::BadArguments, path + " " + error);
    if (args.Has("--dry-run")) {
      const auto device = DeviceOnly(args, error);
      if (!device) return Fail(io, ExitStatus::BadArguments, error);
      DryRunHeader(io, *device,
                   "SetConfigure with the fields below that differ from the card's, if the card is " +
                       ShapeText(backup->hasUserLimits, backup->hasIPv6) + ":");
      for (const auto& [name, value] : backup->fields) io.out << "    " << name << "=" << Printable(value) << "\n";
      return ExitStatus::Done;
    }
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    Session session(io, invocation_, false);
    bool same = false;
    const ExitStatus status =
        session.Run(card->device, card->password, false, [&](HeadlessView& v, const DeviceConfig& c) {
          if (backup->hasUserLimits != c.hasUserLimits || backup->hasIPv6 != c.hasIPv6) {
            session.refusal_ = path + " was saved from a card " + ShapeText(backup->hasUserLimits, backup->hasIPv6) +
                               "; this card is " + ShapeText(c.hasUserLimits, c.hasIPv6) + ". Nothing was sent.";
            return DialogEnd::Refused;
          }
          // Fields the card already holds are left as the dialog read them:
          // a value the dialog shows but cannot take (a zone outside its
          // list) then still goes back unchanged.
          const BackupContent read = BackupOf(c);
          const std::map<std::string, std::string> now(read.fields.begin(), read.fields.end());
          std::vector<std::string> given;
          for (const auto& [name, value] : backup->fields)
            if (OfShape(name, c) && now.at(name) != value) given.push_back(name + "=" + value);
          if (given.empty()) {
            same = true;
            return DialogEnd::Cancelled;
          }
          const auto values = ParseAssignments(given, session.refusal_);
          if (!values) return DialogEnd::Refused;
          return Write(session, *values, card->device, v, c, io);
        });
    if (same) io.err << "The card already holds this configuration; nothing was written.\n";
    return status;
  }
};

class Config : public CommandGroup {
 public:
  Config()
      : CommandGroup("config", "read, change or reset a card's configuration",
                     "Reads, changes or resets the system configuration of one card, as the main\n"
                     "window's Configuration... button and its dialog do.",
                     [] {
                       CommandTable t;
                       t.push_back(std::make_unique<ConfigGet>());
                       t.push_back(std::make_unique<ConfigSet>());
                       t.push_back(std::make_unique<ConfigReset>());
                       t.push_back(std::make_unique<ConfigRestore>());
                       return t;
                     }()) {}
};

}  // namespace

std::unique_ptr<Command> ConfigCommand() { return std::make_unique<Config>(); }

}  // namespace corvane::cli
