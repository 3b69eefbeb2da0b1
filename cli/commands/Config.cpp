// SPDX-License-Identifier: GPL-3.0-or-later
// config get|set|reset|restore: a card's configuration through the core's
// configuration operation, its editor answered from the arguments with the
// Configuration dialog's own checks.
#include <cstdlib>
#include <map>

#include "cli/Backup.h"
#include "cli/ConfigRead.h"
#include "cli/ConfigValues.h"
#include "cli/Credentials.h"
#include "cli/DeviceArgs.h"
#include "cli/Fleet.h"
#include "cli/FleetConfig.h"
#include "cli/Identify.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "platform/Files.h"

namespace corvane::cli {
namespace {

SecretSource PasswordFor(const std::string& device) {
  return {"password", "CORVANE_PASSWORD", "--password-file", "Password for " + device + ": "};
}

// What every subcommand starts with: the card and its password.
struct Card {
  DeviceArg device;
  CardAccess access;
};

std::optional<Card> ReadCard(const Arguments& args, std::string& error, std::optional<std::string> text = {}) {
  const auto device = ParseDevice(text.value_or(args.Positionals().at(0)), error);
  if (!device) return std::nullopt;
  const std::string who = (device->account.empty() ? "" : device->account + "@") + FormatIPv4(device->address);
  auto password = ObtainSecret(PasswordFor(who), args, error);
  if (!password) return std::nullopt;
  const auto access = AccessOf(*device, *password, error);
  if (!access) return std::nullopt;
  return Card{*device, *access};
}

const Positional kDevice = {"DEVICE", "ADDRESS or ACCOUNT@ADDRESS of the card"};
const char* kPasswordHelp =
    "The password comes from $CORVANE_PASSWORD, --password-file FILE, or a prompt\n"
    "when standard input is a terminal.";

// Runs the operation for the card on a runtime of its own.
ExitStatus RunSession(const Card& card, Streams io, const std::string& invocation,
                      const std::function<ConfigurationEdit(ConfigSession&, const DeviceConfig&)>& edit,
                      const std::function<void(Runtime&)>& before = {}) {
  Runtime runtime;
  if (!runtime.OpenEndpoint()) {
    io.err << invocation << ": cannot open the protocol endpoint\n";
    return ExitStatus::Failed;
  }
  if (before) before(runtime);
  ConfigSession session(runtime, io, invocation);
  return session.Run(card.access, [&](const DeviceConfig& read) { return edit(session, read); });
}

const FleetLimits kReadLimits{10, 32, false};
const FleetLimits kWriteLimits{1, 10, true};
const char* kFleetHelp =
    "Several DEVICEs, or --devices FILE, are read at once (--parallel), each with its\n"
    "account (ACCOUNT@, the file's, else --batch-account) and one password for all:\n"
    "$CORVANE_BATCH_PASSWORD, --batch-password-file FILE, or a prompt.";

// The cards and the password of the many-card form; refused with the reason.
std::optional<FleetRequest> Fleet(const Arguments& args, const std::vector<std::string>& devices,
                                  const FleetLimits& limits, std::string& error) {
  auto fleet = ReadFleet(args, devices, limits, true, error);
  if (fleet && fleet->devices.empty() && !args.Has("--retry-from")) {
    error = "needs DEVICE or --devices FILE";
    return std::nullopt;
  }
  return fleet;
}

// The cards of a fleet form, or the one DEVICE as a fleet of one (with its
// own account and password).
std::optional<FleetRequest> FleetOrCard(const Arguments& args, const std::vector<std::string>& devices,
                                        const FleetLimits& limits, std::string& error) {
  if (IsFleet(args, devices.size())) return Fleet(args, devices, limits, error);
  if (devices.empty()) {
    error = "needs DEVICE or --devices FILE";
    return std::nullopt;
  }
  const auto card = ReadCard(args, error, devices[0]);
  if (!card) return std::nullopt;
  FleetRequest one;
  one.devices = {card->device};
  one.password = card->access.password;
  one.dryRun = args.Has("--dry-run");
  return one;
}

class ConfigGet : public Command {
 public:
  ConfigGet()
      : Command("get", "print the configuration of a card, or of many",
                std::string("Reads the card's configuration and prints it under the same labels as the\n"
                            "window, or as JSON with the field names that \"set\" takes. ") +
                    kPasswordHelp + "\n\n" + kFleetHelp +
                    "\nThen one row per card: its address, read | no response | refused (Error N),\n"
                    "and the fields; --json an array of {address, status, config}, --csv a line per\n"
                    "card. Exit status 0 when every card was read, 1 otherwise.\n\n" + kFailureWordsHelp) {
    options_ = {{"--json", "", "print the configuration as JSON"},
                {"--csv", "", "several cards: print a CSV line per card"},
                SecretFileOption(PasswordFor("the card"))};
    for (Option& o : FleetOptions(kReadLimits)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "ADDRESS or ACCOUNT@ADDRESS of a card", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const bool json = args.Has("--json");
    if (json && args.Has("--csv")) return Fail(io, ExitStatus::BadArguments, "--json or --csv, not both");
    if (IsFleet(args, args.Positionals().size())) {
      const auto fleet = Fleet(args, args.Positionals(), kReadLimits, error);
      if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
      return FleetGet(*fleet, json, args.Has("--csv"), io, invocation_);
    }
    if (args.Positionals().empty()) return Fail(io, ExitStatus::BadArguments, "needs DEVICE or --devices FILE");
    if (args.Has("--csv")) return Fail(io, ExitStatus::BadArguments, "--csv is for several cards; one card: --json");
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    std::string printed;
    const ExitStatus status = RunSession(*card, io, invocation_, [&](ConfigSession&, const DeviceConfig& c) {
      printed = json ? ConfigurationJsonText(c) : Listing(c, OffersFor(c, {}, {}));
      return ConfigurationEdit{};
    });
    io.out << printed;
    return status;
  }
};

// ---- Backup before change and dry runs ------------------------------------

// Saves the configuration as read before anything is written; false (what
// is said in the session's refusal) stops the change.
bool BackUp(ConfigSession& session, const DeviceArg& device, const DeviceConfig& c, Streams io) {
  std::string error;
  const auto path = BackupConfiguration(FormatIPv4(device.address), c, error);
  if (!path) {
    session.refused = Said{{}, "the configuration could not be backed up, so nothing was changed: " + error,
                           ExitStatus::Failed};
    return false;
  }
  io.err << "Configuration as read saved to " << EscapedLocal(*path) << "\n";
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
         << EscapedLocal(BackupDirectory([](const char* name) { return std::getenv(name); })) << "\n"
         << "  " << then << "\n";
}

std::optional<DeviceArg> DeviceOnly(const Arguments& args, std::string& error) {
  return ParseDevice(args.Positionals().at(0), error);
}

// The values into the dialog's form of the record as read and its checks at
// OK, after the backup: the record to write, or nothing (the session says why).
ConfigurationEdit Write(ConfigSession& session, const Assignments& values, const Card& card, const DeviceConfig& c,
                        Streams io) {
  if (!BackUp(session, card.device, c, io)) return {};
  const auto refuse = [&](const std::string& window, const std::string& own) {
    session.refused = Said{window, own, ExitStatus::BadArguments};
    return ConfigurationEdit{};
  };
  ConfigurationForm form = FormOf(c);
  std::string error;
  if (!ApplyToForm(values, c, OffersFor(c, {}, {}), form, error)) return refuse({}, error);
  const Checked<DeviceConfig> taken = TakeForm(c, form);
  if (const auto* refusal = std::get_if<Refusal>(&taken))
    return refuse(RefusalLine(*refusal), "the values were refused; nothing was sent");
  const DeviceConfig& record = std::get<DeviceConfig>(taken);
  if (HoldsAlready(values, c, record)) {
    session.refused = Said{"The card already holds these values; nothing was written.", {}, ExitStatus::Done};
    return {};
  }
  if (const auto refusal = CheckSendable(card.access, record))
    return refuse(RefusalLine(*refusal), "the values were refused; nothing was sent");
  return {ConfigurationEdit::Write, record};
}

// The card-independent refusals of values, said the dialog's way.
std::optional<ExitStatus> RefuseValues(const Assignments& values, Streams io, const std::string& invocation) {
  const auto refusal = CheckValuesAlone(values);
  if (!refusal) return std::nullopt;
  io.err << RefusalLine(*refusal) << "\n" << invocation << ": the values were refused; nothing was sent\n";
  return ExitStatus::BadArguments;
}

class ConfigSet : public Command {
 public:
  ConfigSet()
      : Command("set", "change settings of a card, or of many",
                std::string("Reads the card's configuration, changes each FIELD to VALUE, checks every\n"
                            "field's rule (a value refused is named with the reason, nothing is sent), and\n"
                            "writes the card with every other field as it was read; a card that holds\n"
                            "the values already is not written. FIELD is one of the names that\n"
                            "\"get --json\" prints (not hasUserLimits or hasIPv6), or date (MM/DD/YYYY)\n"
                            "or time (hh:mm:ss). Flags are 1 (enabled) or 0; timeMode 0 is SNTP, 1\n"
                            "manual; timeZone is the index in the window's time zone list; userLimits\n"
                            "adds 1, 4 and 16 for the classes allowed from anywhere; the IPv6 fields are\n"
                            "taken only with dhcpv6Client=0.\n"
                            "The configuration as read is saved first under $XDG_STATE_HOME/corvane/backups\n"
                            "(see \"config restore\"); when it cannot be saved, nothing is changed.\n") +
                    kPasswordHelp + "\n\n" + kFleetHelp +
                    "\nEach card is read, backed up, written only when a named field differs, and\n"
                    "read back: ADDRESS unchanged | verified | written, read back differs: FIELD=...\n"
                    "| no response | refused (Error N) | not reached. ipAddress, hostName and\n"
                    "ipv6Address are set one card at a time. Exit status 0 when every card ended\n"
                    "unchanged or verified, 1 otherwise, 2 for values refused before anything was\n"
                    "sent.\n\n" + kFailureWordsHelp + "\n\nFIELD:" +
                    SettingNames()) {
    options_ = {kDryRun, SecretFileOption(PasswordFor("the card")), {"--json", "", "each card's result as JSON (address, result, differences,\nbackup), read back also for one card"}};
    for (Option& o : FleetOptions(kWriteLimits)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "ADDRESS or ACCOUNT@ADDRESS of a card", 0, -1},
                    {"FIELD=VALUE", "a setting and its new value", 1, -1, SettingWords()}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    std::vector<std::string> devices, given;
    SplitDevices(args.Positionals(), devices, given);
    if (given.empty()) return Fail(io, ExitStatus::BadArguments, "needs FIELD=VALUE");
    const auto values = ParseAssignments(given, error);
    if (!values) return Fail(io, ExitStatus::BadArguments, error);
    // --json: one card too goes the many-card way, read back, with its result and backup.
    if (IsFleet(args, devices.size()) || args.Has("--json")) {
      if (const auto refused = RefuseValues(*values, io, invocation_)) return *refused;
      const auto fleet = FleetOrCard(args, devices, kWriteLimits, error);
      if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
      if (fleet->devices.empty()) {
        io.err << invocation_ << ": every card of " << EscapedLocal(*args.Value("--retry-from"))
               << " ended well; nothing to retry\n";
        return ExitStatus::Done;
      }
      if (fleet->devices.size() > 1)
        if (const auto why = PerCardField(*values)) return Fail(io, ExitStatus::BadArguments, *why);
      if (fleet->dryRun) {
        io.out << "Dry run: nothing is sent.\n";
        for (const DeviceArg& d : fleet->devices)
          io.out << "Would send to " << FormatIPv4(d.address) << ", account \"" << Printable(d.account)
                 << "\", password ********: Configure (read the configuration), saved as a backup; then,\n"
                 << "  where a field differs, SetConfigure with everything as read but:\n";
        for (const std::string& g : given) io.out << "    " << EscapedLocal(g) << "\n";
        return ExitStatus::Done;
      }
      return FleetSet(*fleet, *values, args.Has("--json"), io, invocation_);
    }
    if (devices.empty()) return Fail(io, ExitStatus::BadArguments, "needs DEVICE or --devices FILE");
    if (args.Has("--dry-run")) {
      const auto device = ParseDevice(devices[0], error);
      if (!device) return Fail(io, ExitStatus::BadArguments, error);
      DryRunHeader(io, *device, "SetConfigure with everything as read but:");
      for (const std::string& g : given) io.out << "    " << EscapedLocal(g) << "\n";
      return ExitStatus::Done;
    }
    const auto card = ReadCard(args, error, devices[0]);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    return RunSession(*card, io, invocation_, [&](ConfigSession& session, const DeviceConfig& c) {
      return Write(session, *values, *card, c, io);
    });
  }
};

class ConfigCheck : public Command {
 public:
  ConfigCheck()
      : Command("check", "compare cards' settings with wanted values; write nothing",
                std::string("Reads each card and compares the named fields with the wanted values, taken\n"
                            "as \"config set\" would take them. Nothing is written. One line per card:\n"
                            "ADDRESS matches | differs: FIELD=card value (wanted VALUE), ... | no response\n"
                            "| refused (Error N). Exit status 0 when every card matches, 1 when one differs\n"
                            "or did not answer, 2 for refused arguments. One DEVICE uses its own password\n"
                            "($CORVANE_PASSWORD, --password-file).\n") +
                    kFleetHelp + "\n\n" + kFailureWordsHelp + "\n\nFIELD:" + SettingNames()) {
    options_ = {{"--json", "", "the results as JSON, with each card's differences"},
                SecretFileOption(PasswordFor("the card"))};
    for (Option& o : FleetOptions(kReadLimits)) options_.push_back(std::move(o));
    positionals_ = {{"DEVICE", "ADDRESS or ACCOUNT@ADDRESS of a card", 0, -1},
                    {"FIELD=VALUE", "a setting and the value wanted", 1, -1, SettingWords()}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    std::vector<std::string> devices, given;
    SplitDevices(args.Positionals(), devices, given);
    if (given.empty()) return Fail(io, ExitStatus::BadArguments, "needs FIELD=VALUE");
    const auto values = ParseAssignments(given, error);
    if (!values) return Fail(io, ExitStatus::BadArguments, error);
    if (const auto refused = RefuseValues(*values, io, invocation_)) return *refused;
    const auto fleet = FleetOrCard(args, devices, kReadLimits, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    return FleetCheck(*fleet, *values, args.Has("--json"), io, invocation_);
  }
};

class ConfigReset : public Command {
 public:
  ConfigReset()
      : Command("reset", "return a card to its factory settings",
                std::string("Reads the card's configuration and sends Reset: the card returns to its factory\n"
                            "settings. As the Configuration dialog's Reset to Default, this is offered for\n"
                            "firmware 1.12 or later and for a Projector: the card is first asked for its\n"
                            "version and model with a Discover sent to it alone. The configuration as read\n"
                            "is saved first, as \"config set\" does.\n") +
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
    std::optional<CardIdentity> identity;
    const auto ask = [&](Runtime& runtime) {
      const std::uint32_t ip = ToHostOrder(card->device.address);
      const auto answers = AskIdentities(runtime, {ip});
      if (answers.count(ip)) identity = answers.at(ip);
    };
    return RunSession(
        *card, io, invocation_,
        [&](ConfigSession& session, const DeviceConfig& c) -> ConfigurationEdit {
          const std::string version = identity ? identity->version : std::string();
          if (!OffersFor(c, version, identity ? identity->model : std::string()).resetToDefault) {
            session.refused = Said{{},
                                   version.empty() ? "the card did not tell its firmware version (no answer to "
                                                     "Discover), so it cannot be told whether the card can reset"
                                                   : "the card offers no Reset to Default (firmware " +
                                                         Printable(version) + "; it needs 1.12 or later)",
                                   ExitStatus::BadArguments};
            return {};
          }
          if (!BackUp(session, card->device, c, io)) return {};
          return {ConfigurationEdit::Reset, c};
        },
        ask);
  }
};

std::string ShapeText(bool userLimits, bool ipv6) {
  return std::string(userLimits ? "with" : "without") + " user limits and " + (ipv6 ? "with" : "without") + " IPv6";
}

class ConfigRestore : public Command {
 public:
  ConfigRestore()
      : Command("restore", "write a saved configuration back to a card",
                std::string("Writes a configuration saved by \"config set\", \"config reset\" or \"get --json\"\n"
                            "back to a card: each field of FILE that differs from what the card reports\n"
                            "is changed as FIELD=VALUE is with \"config set\", with the same checks. A file\n"
                            "taken from a card of another shape (user limits, IPv6) is refused. The\n"
                            "configuration as read is saved first.\n") +
                    kPasswordHelp) {
    options_ = {kDryRun, SecretFileOption(PasswordFor("the card"))};
    positionals_ = {kDevice, {"FILE", "a saved configuration (JSON)"}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const std::string path = args.Positionals().at(1);
    const auto text = ReadRegularFile(path, 1 << 16);
    if (!text) return Fail(io, ExitStatus::BadArguments, "cannot read " + EscapedLocal(path));
    const auto backup = ReadBackup(*text, error);
    if (!backup) return Fail(io, ExitStatus::BadArguments, EscapedLocal(path) + " " + error);
    if (args.Has("--dry-run")) {
      const auto device = DeviceOnly(args, error);
      if (!device) return Fail(io, ExitStatus::BadArguments, error);
      DryRunHeader(io, *device,
                   "SetConfigure with the fields below that differ from the card's, if the card is " +
                       ShapeText(backup->hasUserLimits, backup->hasIPv6) + ":");
      for (const auto& [name, value] : backup->fields) io.out << "    " << name << "=" << EscapedLocal(value) << "\n";
      return ExitStatus::Done;
    }
    const auto card = ReadCard(args, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);
    bool same = false;
    const ExitStatus status =
        RunSession(*card, io, invocation_, [&](ConfigSession& session, const DeviceConfig& c) -> ConfigurationEdit {
          if (backup->hasUserLimits != c.hasUserLimits || backup->hasIPv6 != c.hasIPv6) {
            session.refused = Said{{},
                                   EscapedLocal(path) + " was saved from a card " +
                                       ShapeText(backup->hasUserLimits, backup->hasIPv6) + "; this card is " +
                                       ShapeText(c.hasUserLimits, c.hasIPv6) + ". Nothing was sent.",
                                   ExitStatus::BadArguments};
            return {};
          }
          // Every field that differs goes in as FIELD=VALUE does with
          // "config set": the same checks, the same refusals.
          const std::vector<std::string> given = RestoreAssignments(*backup, c);
          if (given.empty()) {
            same = true;
            return {};
          }
          const auto values = ParseAssignments(given, error);
          if (!values) {
            session.refused =
                Said{{}, EscapedLocal(path) + ": " + error + "; nothing was sent", ExitStatus::BadArguments};
            return {};
          }
          return Write(session, *values, *card, c, io);
        });
    if (same) io.err << "The card already holds this configuration; nothing was written.\n";
    return status;
  }
};

class Config : public CommandGroup {
 public:
  Config()
      : CommandGroup("config", "read, check, change or reset cards' configuration",
                     "Reads, checks, changes or resets the system configuration of one card or of\n"
                     "many. Every value is checked before anything is sent.",
                     [] {
                       CommandTable t;
                       t.push_back(std::make_unique<ConfigGet>());
                       t.push_back(std::make_unique<ConfigSet>());
                       t.push_back(std::make_unique<ConfigCheck>());
                       t.push_back(std::make_unique<ConfigReset>());
                       t.push_back(std::make_unique<ConfigRestore>());
                       return t;
                     }()) {}
};

}  // namespace

std::unique_ptr<Command> ConfigCommand() { return std::make_unique<Config>(); }

}  // namespace corvane::cli
