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

std::optional<Card> ReadCard(const Arguments& args, std::string& error) {
  const auto device = ParseDevice(args.Positionals().at(0), error);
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

class ConfigGet : public Command {
 public:
  ConfigGet()
      : Command("get", "print a card's configuration",
                std::string("Reads the card's configuration and prints it under the Configuration dialog's\n"
                            "labels, or as JSON with the record's names.\n") +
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
  if (const auto refusal = CheckSendable(card.access, record))
    return refuse(RefusalLine(*refusal), "the values were refused; nothing was sent");
  return {ConfigurationEdit::Write, record};
}

class ConfigSet : public Command {
 public:
  ConfigSet()
      : Command("set", "change settings of a card",
                std::string("Reads the card's configuration, changes each FIELD to VALUE, checks the result\n"
                            "as the Configuration dialog's OK does (its messages apply), and writes the\n"
                            "card with every other field as it was read. FIELD is one of the names that\n"
                            "\"get --json\" prints (not hasUserLimits or hasIPv6), or date (MM/DD/YYYY) or\n"
                            "time (hh:mm:ss). Flags are 1 (enabled) or 0; timeMode 0 is SNTP, 1 manual;\n"
                            "timeZone is the index in the dialog's list; userLimits adds 1, 4 and 16 for\n"
                            "the classes allowed from anywhere; the IPv6 fields are taken only with\n"
                            "dhcpv6Client=0. The configuration as read is saved first under\n"
                            "$XDG_STATE_HOME/corvane/backups (see \"config restore\"); when it cannot be\n"
                            "saved, nothing is changed.\n") +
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
    return RunSession(*card, io, invocation_, [&](ConfigSession& session, const DeviceConfig& c) {
      return Write(session, *values, *card, c, io);
    });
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
                                                     "Discover), so the dialog offers no Reset to Default"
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

// The fields of a backup that go to this card: those of its shape.
bool OfShape(const std::string& name, const DeviceConfig& c) {
  const ConfigField* field = FindConfigField(name);
  return field && HasField(c, *field);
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
    bool same = false;
    const ExitStatus status =
        RunSession(*card, io, invocation_, [&](ConfigSession& session, const DeviceConfig& c) -> ConfigurationEdit {
          if (backup->hasUserLimits != c.hasUserLimits || backup->hasIPv6 != c.hasIPv6) {
            session.refused = Said{{},
                                   path + " was saved from a card " +
                                       ShapeText(backup->hasUserLimits, backup->hasIPv6) + "; this card is " +
                                       ShapeText(c.hasUserLimits, c.hasIPv6) + ". Nothing was sent.",
                                   ExitStatus::BadArguments};
            return {};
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
            return {};
          }
          std::string why;
          const auto values = ParseAssignments(given, why);
          if (!values) {
            session.refused = Said{{}, why, ExitStatus::BadArguments};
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
      : CommandGroup("config", "read, change or reset a card's configuration",
                     "Reads, changes or resets the system configuration of one card, with the\n"
                     "checks and messages of the Configuration dialog.",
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
