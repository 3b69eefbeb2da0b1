// snmpv3 get|set-user|set-context|reset: a card's SNMPv3 user table through
// the window's SNMPv3 operation, its dialog answered from the arguments.
#include <nlohmann/json.hpp>

#include "app/CorvaneDlg.h"
#include "app/Templates.h"
#include "cli/Credentials.h"
#include "cli/DeviceArgs.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "platform/PosixEventLoop.h"
#include "dialogs/SNMPv3Dlg.h"
#include "window/Headless.h"

namespace corvane::cli {
namespace {

using enum SNMPv3Ids::Id;

constexpr const char* kUsmUpdated = "Update SNMPv3 USM successfully.";

SecretSource AccountPassword(const DeviceArg& device) {
  return {"password", "CORVANE_PASSWORD", "--password-file",
          "Password for " + device.account + "@" + FormatIPv4(device.address) + ": ", kMaxPassword};
}
const SecretSource kAuthPassword{"auth password", "CORVANE_AUTH_PASSWORD", "--auth-password-file",
                                 "Auth password of the SNMPv3 user: ", kMaxUsmPassword};
const SecretSource kPrivPassword{"priv password", "CORVANE_PRIV_PASSWORD", "--priv-password-file",
                                 "Priv password of the SNMPv3 user: ", kMaxUsmPassword};

// A user or context name as the dialog's field would take it: at most 8
// bytes and no control character (a tab would shift the fields after it).
std::optional<std::string> NameProblem(const std::string& what, const std::string& name) {
  if (name.size() > kMaxUsmName)
    return what + " \"" + Printable(name) + "\" is longer than " + std::to_string(kMaxUsmName) + " characters";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return what + " holds a control character";
  return std::nullopt;
}

// What became of one run of the operation.
struct UsmRun {
  bool opened = false;   // the card's table came and the dialog opened
  bool refused = false;  // the dialog refused the answer and stayed open: nothing was written
  bool updated = false;  // the card answered the write with "OK"
};

// DEVICE and the account's password, then the SNMPv3 operation on the
// headless main window: the SNMPv3 request, the table, dialog 135 answered
// by Answer(), and the write-back's answer.
class UsmCommand : public Command {
 protected:
  UsmCommand(std::string name, std::string summary, std::string description)
      : Command(std::move(name), std::move(summary), std::move(description)) {
    positionals_ = {{"DEVICE", "the card: ADDRESS or ACCOUNT@ADDRESS"}};
    options_ = {SecretFileOption(AccountPassword({}))};
  }

  // The command's own values, checked before anything is sent; a status
  // ends the command there.
  virtual std::optional<ExitStatus> Prepare(const Arguments&, Streams) { return std::nullopt; }
  // The user at dialog 135; false when the answer only looks. A dialog left
  // open is abandoned: nothing is written.
  virtual bool Answer(HeadlessView& view) = 0;
  virtual ExitStatus Report(const UsmRun& run, SnmpOperation& snmp, const Arguments& args, Streams io) = 0;
  // What a dry run says the write would be; empty for a command that writes nothing.
  virtual std::string Change() const { return {}; }

  static Option DryRunOption() {
    return {"--dry-run", "", "print what would be sent to the card and send nothing (not even the\nreading of its table)"};
  }

  ExitStatus Execute(const Arguments& args, Streams io) final {
    std::string error;
    const auto device = ParseDevice(args.Positionals().front(), error);
    if (!device) return Fail(io, ExitStatus::BadArguments, error);
    if (auto status = Prepare(args, io)) return *status;
    if (!Change().empty() && args.Has("--dry-run")) {
      io.out << "Dry run: nothing is sent.\nWould send to " << FormatIPv4(device->address) << ", account \""
             << Printable(device->account) << "\", password ********:\n  SNMPv3 (read the user table)\n  " << Change()
             << "\n";
      return ExitStatus::Done;
    }
    const auto password = ObtainSecret(AccountPassword(*device), args, error);
    if (!password) return Fail(io, ExitStatus::BadArguments, error);

    PosixEventLoop loop;
    HeadlessWindowSystem windows(loop, CorvaneTemplates());
    windows.runLoopWhileOpen = false;
    windows.onMessage = [&io](const RecordedMessage& m) {
      io.err << m.title << ": " << m.text << "\n";
      return m.buttons == MbButtons::YesNo ? IDNO : IDOK;
    };
    MainWindowOptions options;
    options.openTftp = false;  // no file is served
    CCorvaneDlg dlg(windows, options);
    if (!dlg.EndpointReady()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    dlg.Create();
    const int row = AppendDeviceRow(dlg.Devices(), *device, *password, error);
    if (row < 0) return Fail(io, ExitStatus::BadArguments, error);

    UsmRun run;
    windows.onModal = [&](HeadlessView& v) {
      if (v.TemplateId() != IDD_SNMPV3) return;
      run.opened = true;
      run.refused = Answer(v) && !v.ended;
    };
    SnmpOperation& snmp = dlg.Operations().Snmp();
    snmp.Start(*CapturedCard::Capture(dlg.Devices(), row));
    if (!snmp.ReadPending()) return Fail(io, ExitStatus::Failed, "the SNMPv3 request could not be sent");
    // Until the table came and the dialog was answered, and a write got its
    // answer, its time-out or an "Error".
    const auto watch = loop.StartTimer(20, [&] {
      const bool reading = snmp.ReadPending() || dlg.Controller().State() == OperationState::UsmReceived;
      if (run.opened ? !snmp.WritePending() : !reading) loop.Quit(0);
    });
    loop.Run();
    loop.StopTimer(watch);
    for (const auto& m : windows.messages) run.updated = run.updated || m.text == kUsmUpdated;

    if (!run.opened)
      return Fail(io, ExitStatus::Failed, "no SNMPv3 table from " + FormatIPv4(device->address));
    if (run.refused) return Fail(io, ExitStatus::BadArguments, "refused by the SNMPv3 dialog; nothing was written");
    return Report(run, snmp, args, io);
  }
};

const char* LevelWord(int level) {
  static constexpr const char* kWords[] = {"noauth", "auth", "priv"};
  return level >= 0 && level < kUsmLevels ? kWords[level] : "unknown";
}

class Get : public UsmCommand {
 public:
  Get()
      : UsmCommand("get", "print the card's SNMPv3 users and context name",
                   "Reads the card's SNMPv3 user table as the SNMPv3 dialog shows it: the engine\n"
                   "identifier, the context name and the eight users with their security levels.\n"
                   "Nothing is written.") {
    options_.push_back({"--json", "", "print the table as JSON"});
  }

 protected:
  bool Answer(HeadlessView&) override { return false; }
  ExitStatus Report(const UsmRun&, SnmpOperation& snmp, const Arguments& args, Streams io) override {
    const UsmTable& t = snmp.Table();
    if (args.Has("--json")) {
      nlohmann::ordered_json users = nlohmann::ordered_json::array();
      for (int k = 0; k < kUsmUsers; ++k)
        users.push_back({{"index", k + 1},
                         {"name", Latin1ToUtf8(t.users[std::size_t(k)].userName)},
                         {"level", LevelWord(UserLevel(t.securityLevels, k))}});
      const nlohmann::ordered_json out = {
          {"engineId", Latin1ToUtf8(t.engineId)}, {"contextName", Latin1ToUtf8(t.contextName)}, {"users", users}};
      io.out << out.dump(2) << "\n";
      return ExitStatus::Done;
    }
    io.out << "Engine ID: " << Printable(t.engineId) << "\nContext Name: " << Printable(t.contextName) << "\n\n";
    std::vector<std::vector<std::string>> rows;
    for (int k = 0; k < kUsmUsers; ++k)
      rows.push_back({std::to_string(k + 1) + ".", t.users[std::size_t(k)].userName,
                      LevelText(UserLevel(t.securityLevels, k))});
    io.out << Table({"Index", "User Name", "Security Level"}, rows);
    return ExitStatus::Done;
  }
};

class SetUser : public UsmCommand {
 public:
  SetUser()
      : UsmCommand("set-user", "set one SNMPv3 user: name, security level and passwords",
                   "Sets one of the card's eight SNMPv3 users as the SNMPv3 dialog's Submit Key\n"
                   "does: the passwords are turned into RFC 3414 keys (MD5) localised with the\n"
                   "card's engine identifier, and only the keys are sent. The auth password is\n"
                   "needed for auth and priv, the priv password for priv; each is 8 to 16\n"
                   "characters.") {
    options_.push_back({"--index", "N", "the user, 1 to 8 as the dialog lists them"});
    options_.push_back({"--name", "NAME", "the user name, 1 to 8 characters"});
    options_.push_back({"--level", "LEVEL", "noauth, auth or priv"});
    options_.push_back(SecretFileOption(kAuthPassword));
    options_.push_back(SecretFileOption(kPrivPassword));
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    const auto index = args.Value("--index"), name = args.Value("--name"), level = args.Value("--level");
    if (!index || !name || !level) return Fail(io, ExitStatus::BadArguments, "needs --index, --name and --level");
    if (index->size() != 1 || (*index)[0] < '1' || (*index)[0] > '8')
      return Fail(io, ExitStatus::BadArguments, "--index " + Printable(*index) + " is not 1 to 8");
    item_ = (*index)[0] - '0';
    if (name->empty()) return Fail(io, ExitStatus::BadArguments, "--name is empty: an empty name writes nothing");
    if (auto problem = NameProblem("--name", *name)) return Fail(io, ExitStatus::BadArguments, *problem);
    name_ = *name;
    level_ = *level == "noauth" ? kNoAuthNoPriv : *level == "auth" ? kAuthNoPriv : *level == "priv" ? kAuthPriv : -1;
    if (level_ < 0)
      return Fail(io, ExitStatus::BadArguments, "--level " + Printable(*level) + " is not noauth, auth or priv");
    std::string error;
    // The dialog's own checks, in its order and with its messages.
    for (auto [source, secret, tooShort] : {std::tuple{&kAuthPassword, &auth_, kAuthPasswordTooShort},
                                            std::tuple{&kPrivPassword, &priv_, kPrivPasswordTooShort}}) {
      if (level_ < (source == &kAuthPassword ? kAuthNoPriv : kAuthPriv)) continue;
      auto value = ObtainSecret(*source, args, error);
      if (!value) return Fail(io, ExitStatus::BadArguments, error);
      if (value->size() < kMinUsmPassword) return Fail(io, ExitStatus::BadArguments, tooShort);
      *secret = std::move(*value);
    }
    return std::nullopt;
  }
  bool Answer(HeadlessView& v) override {
    v.Pick(IDC_USM_INDEX, item_ - 1);
    v.Type(IDC_USM_USER_NAME, name_);
    v.Pick(IDC_USM_LEVEL, level_);
    v.Type(IDC_USM_AUTH_PASSWORD, auth_);
    v.Type(IDC_USM_PRIV_PASSWORD, priv_);
    return v.Press(IDC_SUBMIT_KEY);
  }
  ExitStatus Report(const UsmRun& run, SnmpOperation&, const Arguments&, Streams) override {
    return run.updated ? ExitStatus::Done : ExitStatus::Failed;
  }
  std::string Change() const override {
    std::string out = "SetSNMPv3 for user " + std::to_string(item_) + ": name \"" + Printable(name_) + "\", level " +
                      LevelWord(level_);
    if (!auth_.empty()) out += ", auth password ********";
    if (!priv_.empty()) out += ", priv password ********";
    return out + " (sent as keys localised with the card's engine ID)";
  }

 private:
  int item_ = 0, level_ = 0;
  std::string name_, auth_, priv_;
};

class SetContext : public UsmCommand {
 public:
  SetContext()
      : UsmCommand("set-context", "set the card's SNMPv3 context name",
                   "Sets the card's SNMPv3 context name, as the SNMPv3 dialog's Update Context\n"
                   "Name does.") {
    positionals_.push_back({"NAME", "the context name, at most 8 characters"});
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    name_ = args.Positionals().at(1);
    if (auto problem = NameProblem("the context name", name_)) return Fail(io, ExitStatus::BadArguments, *problem);
    return std::nullopt;
  }
  bool Answer(HeadlessView& v) override { return v.Type(IDC_USM_CONTEXT, name_) && v.Press(IDC_UPDATE_CONTEXT); }
  std::string Change() const override { return "SetSNMPv3 with the context name \"" + Printable(name_) + "\""; }
  ExitStatus Report(const UsmRun& run, SnmpOperation&, const Arguments&, Streams) override {
    return run.updated ? ExitStatus::Done : ExitStatus::Failed;
  }

 private:
  std::string name_;
};

class Reset : public UsmCommand {
 public:
  Reset()
      : UsmCommand("reset", "reset the card's SNMPv3 configuration",
                   "Resets the card's SNMPv3 configuration, as the SNMPv3 dialog's Reset SNMPv3\n"
                   "Configuration does. The card does not answer it. Needs --yes.") {
    options_.push_back({"--yes", "", "reset indeed"});
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    if (!args.Has("--yes") && !args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "resets the card's SNMPv3 configuration only with --yes");
    return std::nullopt;
  }
  bool Answer(HeadlessView& v) override { return v.Press(IDC_USM_RESET); }
  std::string Change() const override { return "ResetSNMPv3 (the SNMPv3 configuration returns to its defaults)"; }
  ExitStatus Report(const UsmRun&, SnmpOperation&, const Arguments&, Streams io) override {
    io.err << "ResetSNMPv3 sent (the card does not answer it)\n";
    return ExitStatus::Done;
  }
};

class Snmpv3 : public CommandGroup {
 public:
  Snmpv3()
      : CommandGroup("snmpv3", "read or change a card's SNMPv3 user table",
                     "Reads or changes a card's SNMPv3 user table through the window's SNMPv3\n"
                     "operation and dialog. DEVICE is ADDRESS or ACCOUNT@ADDRESS; the account's\n"
                     "password comes from $CORVANE_PASSWORD, --password-file FILE or a prompt, the\n"
                     "SNMPv3 user's passwords from $CORVANE_AUTH_PASSWORD / --auth-password-file\n"
                     "and $CORVANE_PRIV_PASSWORD / --priv-password-file, or prompts; never from\n"
                     "the command line.",
                     MakeSubcommands()) {}

 private:
  static CommandTable MakeSubcommands() {
    CommandTable t;
    t.push_back(std::make_unique<Get>());
    t.push_back(std::make_unique<SetUser>());
    t.push_back(std::make_unique<SetContext>());
    t.push_back(std::make_unique<Reset>());
    return t;
  }
};

}  // namespace

std::unique_ptr<Command> Snmpv3Command() { return std::make_unique<Snmpv3>(); }

}  // namespace corvane::cli
