// SPDX-License-Identifier: GPL-3.0-or-later
// snmpv3 get|set-user|set-context|reset: a card's SNMPv3 user table through
// the core's SNMPv3 operation, its editor answered from the arguments with
// the SNMPv3 dialog's own checks.
#include <nlohmann/json.hpp>

#include "cli/ConfigRead.h"
#include "cli/Credentials.h"
#include "cli/DeviceArgs.h"
#include "cli/Fleet.h"
#include "cli/FleetUsm.h"
#include "cli/Output.h"
#include "cli/Runtime.h"
#include "cli/commands/Commands.h"
#include "operations/SnmpOperation.h"
#include "operations/UsmChoice.h"

namespace corvane::cli {
namespace {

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
    return what + " " + QuotedExcerpt(name) + " is longer than " + std::to_string(kMaxUsmName) + " characters";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return what + " holds a control character";
  return std::nullopt;
}

// DEVICE and the account's password, then the SNMPv3 operation: the SNMPv3
// request, the table, Answer() as its editor, and the write-back's answer.
class UsmCommand : public Command, private SnmpOperation::Host, private IUsmEditor {
 protected:
  UsmCommand(std::string name, std::string summary, std::string description)
      : Command(std::move(name), std::move(summary), std::move(description)) {
    positionals_ = {{"DEVICE", "the card: ADDRESS or ACCOUNT@ADDRESS"}};
    options_ = {SecretFileOption(AccountPassword({}))};
  }

  // The command's own values, checked before anything is sent; a status
  // ends the command there.
  virtual std::optional<ExitStatus> Prepare(const Arguments&, Streams) { return std::nullopt; }
  // The editor: what to write to the card's table as read (nothing to
  // write: Cancel); a refusal goes into `refusal_`.
  virtual UsmEdit Answer(const UsmTable& table) = 0;
  // After a write, or the reading alone.
  virtual ExitStatus Report(const UsmTable& table, const Arguments& args, Streams io) = 0;
  // What a dry run says the write would be; empty for a command that writes nothing.
  virtual std::string Change() const { return {}; }
  // The many-card form's work (get: none), for the commands that have one.
  virtual std::optional<UsmFleetWork> FleetWork() const { return std::nullopt; }
  // The command takes several cards with these limits.
  void TakesFleets(const FleetLimits& limits) {
    fleetLimits_ = limits;
    positionals_.front() = {"DEVICE", "a card: ADDRESS or ACCOUNT@ADDRESS", 0, -1};
    options_.push_back({"--json", "", "print the result as JSON"});
    for (Option& o : FleetOptions(limits)) options_.push_back(std::move(o));
  }
  // The positionals after the cards (set-context's NAME).
  std::size_t trailing_ = 0;

  static Option DryRunOption() {
    return {"--dry-run", "", "print what would be sent to the card and send nothing (not even the\nreading of its table)"};
  }

  std::optional<Refusal> refusal_;

  ExitStatus Execute(const Arguments& args, Streams io) final {
    outcome_.reset();
    answer_.reset();
    refusal_.reset();
    tableRead_ = false;
    std::string error;
    const auto& positionals = args.Positionals();
    const std::vector<std::string> devices(positionals.begin(), positionals.end() - std::ptrdiff_t(trailing_));
    // --json on a write: one card too goes the many-card way, with its result.
    if (fleetLimits_ && (IsFleet(args, devices.size()) || (args.Has("--json") && FleetWork())))
      return RunFleet(args, devices, io);
    if (devices.empty()) return Fail(io, ExitStatus::BadArguments, "needs DEVICE or --devices FILE");
    const auto device = ParseDevice(devices.front(), error);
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
    const auto card = AccessOf(*device, *password, error);
    if (!card) return Fail(io, ExitStatus::BadArguments, error);

    Runtime runtime;
    if (!runtime.OpenEndpoint()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    SnmpOperation operation(runtime.Waits(), runtime.Endpoint(), *this, *this, ErrorReplies::EndTheExchange);
    runtime_ = &runtime;
    operation_ = &operation;
    operation.Start(FixedCard(*card));
    runtime.RunUntil([this] { return outcome_.has_value() || answer_.has_value(); });
    operation.Abandon();

    if (answer_) return Fail(io, ExitStatus::Failed, "the card answered \"" + Printable(*answer_) + "\"");
    if (refusal_) {
      io.err << RefusalLine(*refusal_) << "\n";
      return Fail(io, ExitStatus::BadArguments, "the value was refused; nothing was written");
    }
    const UsmOutcome& o = *outcome_;
    // A write that could not be sent is told as a write.
    const bool unsentWrite = o.result == UsmOutcome::NotSent && tableRead_;
    if (o.result == UsmOutcome::NoReply || o.result == UsmOutcome::Refused ||
        (o.result == UsmOutcome::NotSent && !unsentWrite)) {
      if (o.result == UsmOutcome::Refused) io.err << ErrorText(o.codeText) << "\n";
      const std::string why = Unreachable(o.unsent) ? std::string(": ") + OutcomeWord(UnsentOutcome(o.unsent)) : "";
      return Fail(io, ExitStatus::Failed, "no SNMPv3 table from " + FormatIPv4(device->address) + why);
    }
    const Said said = Tell(o);
    said.To(io.err, invocation_);
    if (said.status != ExitStatus::Done) return said.status;
    return Report(operation.Table(), args, io);
  }

 private:
  ExitStatus RunFleet(const Arguments& args, const std::vector<std::string>& devices, Streams io) {
    if (auto status = Prepare(args, io)) return *status;
    std::string error;
    std::optional<FleetRequest> fleet;
    if (IsFleet(args, devices.size())) {
      fleet = ReadFleet(args, devices, *fleetLimits_, true, error);
    } else if (devices.empty()) {
      error = "needs DEVICE or --devices FILE";
    } else if (const auto device = ParseDevice(devices[0], error)) {
      // One card: its own password.
      fleet.emplace();
      fleet->devices = {*device};
      fleet->dryRun = args.Has("--dry-run");
      if (!fleet->dryRun) {
        const auto password = ObtainSecret(AccountPassword(*device), args, error);
        if (password) fleet->password = *password;
        else fleet.reset();
      }
    }
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    if (fleet->devices.empty()) {
      io.err << invocation_ << ": every card of " << EscapedLocal(args.Value("--retry-from").value_or("the report"))
             << " ended well; nothing to retry\n";
      return ExitStatus::Done;
    }
    const auto work = FleetWork();
    if (work && fleet->dryRun) {
      io.out << "Dry run: nothing is sent.\n";
      for (const DeviceArg& d : fleet->devices)
        io.out << "Would send to " << FormatIPv4(d.address) << ", account \"" << Printable(d.account)
               << "\", password ********: SNMPv3 (read the user table), then " << Change() << "\n";
      return ExitStatus::Done;
    }
    if (!work) return FleetUsmGet(*fleet, args.Has("--json"), io, invocation_);
    return FleetUsmSet(*fleet, *work, args.Has("--json"), io, invocation_);
  }

  void UsmWaiting(bool) override {}
  void TableRead() override {
    tableRead_ = true;
    runtime_->Loop().Post([this] { operation_->Edit(); });
  }
  void UsmAnswered(const std::string& word) override { answer_ = word; }
  void Ended(const UsmOutcome& outcome) override { outcome_ = outcome; }
  UsmEdit EditUsm(const UsmTable& read) override { return Answer(read); }

  std::optional<FleetLimits> fleetLimits_;
  Runtime* runtime_ = nullptr;
  SnmpOperation* operation_ = nullptr;
  std::optional<UsmOutcome> outcome_;
  std::optional<std::string> answer_;
  bool tableRead_ = false;
};

const char* LevelWord(int level) {
  static constexpr const char* kWords[] = {"noauth", "auth", "priv"};
  return level >= 0 && level < kUsmLevels ? kWords[level] : "unknown";
}

class Get : public UsmCommand {
 public:
  Get()
      : UsmCommand("get", "print the card's SNMPv3 users and context name",
                   "Reads the card's SNMPv3 user table: the engine\n"
                   "identifier, the context name and the eight users with their security levels.\n"
                   "Nothing is written. Several DEVICEs or --devices FILE: one row per card\n"
                   "(--json: address, status, table), read at once (--parallel), with one\n"
                   "password for all ($CORVANE_BATCH_PASSWORD, --batch-password-file).\n\n" +
                       std::string(kFailureWordsHelp)) {
    TakesFleets({10, 32, false});
  }

 protected:
  UsmEdit Answer(const UsmTable&) override { return {}; }
  ExitStatus Report(const UsmTable& t, const Arguments& args, Streams io) override {
    if (args.Has("--json")) {
      io.out << DumpJson(UsmTableJson(t), 2) << "\n";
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
                   "Sets one of the card's eight SNMPv3 users (its name, security level and\n"
                   "keys): the passwords are turned into RFC 3414 keys (MD5) localised with the\n"
                   "card's engine identifier, and only the keys are sent. The auth password is\n"
                   "needed for auth and priv, the priv password for priv; each is 8 to 16\n"
                   "characters. Several DEVICEs or --devices FILE: each card in turn (--parallel),\n"
                   "with one account password for all ($CORVANE_BATCH_PASSWORD); a key cannot be\n"
                   "read back, so each card ends written | no response | refused (Error N) | not\n"
                   "reached.\n\n" + std::string(kFailureWordsHelp)) {
    TakesFleets({1, 10, true});
    options_.push_back({"--index", "N", "the user, 1 to 8 as the dialog lists them"});
    options_.push_back({"--name", "NAME", "the user name, 1 to 8 characters"});
    options_.push_back({"--level", "LEVEL", "noauth, auth or priv", {"noauth", "auth", "priv"}});
    options_.push_back(SecretFileOption(kAuthPassword));
    options_.push_back(SecretFileOption(kPrivPassword));
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    const auto index = args.Value("--index"), name = args.Value("--name"), level = args.Value("--level");
    if (!index || !name || !level) return Fail(io, ExitStatus::BadArguments, "needs --index, --name and --level");
    if (index->size() != 1 || (*index)[0] < '1' || (*index)[0] > '8')
      return Fail(io, ExitStatus::BadArguments, "--index " + EscapedLocal(*index) + " is not 1 to 8");
    item_ = (*index)[0] - '0';
    if (name->empty()) return Fail(io, ExitStatus::BadArguments, "--name is empty: an empty name writes nothing");
    if (auto problem = NameProblem("--name", *name)) return Fail(io, ExitStatus::BadArguments, *problem);
    name_ = *name;
    level_ = *level == "noauth" ? kNoAuthNoPriv : *level == "auth" ? kAuthNoPriv : *level == "priv" ? kAuthPriv : -1;
    if (level_ < 0)
      return Fail(io, ExitStatus::BadArguments, "--level " + EscapedLocal(*level) + " is not noauth, auth or priv");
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
  UsmEdit Answer(const UsmTable& table) override {
    // Submit Key's checks, as the dialog makes them.
    const auto chosen = ChooseUser(table, {item_ - 1, name_, level_, auth_, priv_});
    if (const auto* refusal = std::get_if<Refusal>(&chosen)) refusal_ = *refusal;
    if (const auto* edited = std::get_if<UsmTable>(&chosen)) return {UsmEdit::User, *edited};
    return {};
  }
  ExitStatus Report(const UsmTable&, const Arguments&, Streams) override { return ExitStatus::Done; }
  std::optional<UsmFleetWork> FleetWork() const override {
    // The same user, name, level and passwords for every card; each card's
    // keys localised with its own engine identifier.
    return UsmFleetWork{[this](const UsmTable& table) -> UsmEdit {
                          const auto chosen = ChooseUser(table, {item_ - 1, name_, level_, auth_, priv_});
                          if (const auto* edited = std::get_if<UsmTable>(&chosen)) return {UsmEdit::User, *edited};
                          return {};
                        },
                        nullptr, nullptr};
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
                   "Sets the card's SNMPv3 context name. Several DEVICEs or --devices FILE: each card read, written only when\n"
                   "its context name differs, and read back: unchanged | verified | written, read\n"
                   "back differs | no response | refused (Error N) | not reached.\n\n" +
                       std::string(kFailureWordsHelp)) {
    TakesFleets({1, 10, true});
    positionals_.push_back({"NAME", "the context name, at most 8 characters"});
    trailing_ = 1;
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    name_ = args.Positionals().back();
    if (auto problem = NameProblem("the context name", name_)) return Fail(io, ExitStatus::BadArguments, *problem);
    return std::nullopt;
  }
  UsmEdit Answer(const UsmTable& table) override { return {UsmEdit::Context, ChooseContext(table, name_)}; }
  std::string Change() const override { return "SetSNMPv3 with the context name \"" + Printable(name_) + "\""; }
  std::optional<UsmFleetWork> FleetWork() const override {
    return UsmFleetWork{[this](const UsmTable& table) -> UsmEdit {
                          if (table.contextName == name_) return {};  // unchanged: nothing to write
                          return {UsmEdit::Context, ChooseContext(table, name_)};
                        },
                        [this](const UsmTable& table) { return table.contextName == name_; },
                        [this](const UsmTable& table) {
                          return "contextName=" + Printable(table.contextName) + " (wanted " + Printable(name_) + ")";
                        }};
  }
  ExitStatus Report(const UsmTable&, const Arguments&, Streams) override { return ExitStatus::Done; }

 private:
  std::string name_;
};

class Reset : public UsmCommand {
 public:
  Reset()
      : UsmCommand("reset", "reset the card's SNMPv3 configuration",
                   "Resets the card's SNMPv3 configuration to its factory state. The card does not answer it. Needs --yes.") {
    options_.push_back({"--yes", "", "reset indeed"});
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    if (!args.Has("--yes") && !args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "resets the card's SNMPv3 configuration only with --yes");
    return std::nullopt;
  }
  UsmEdit Answer(const UsmTable& table) override { return {UsmEdit::Reset, ChooseReset(table)}; }
  std::string Change() const override { return "ResetSNMPv3 (the SNMPv3 configuration returns to its defaults)"; }
  ExitStatus Report(const UsmTable&, const Arguments&, Streams io) override {
    io.err << "ResetSNMPv3 sent (the card does not answer it)\n";
    return ExitStatus::Done;
  }
};

class Snmpv3 : public CommandGroup {
 public:
  Snmpv3()
      : CommandGroup("snmpv3", "read or change a card's SNMPv3 user table",
                     "Reads or changes a card's SNMPv3 user table; every value is checked before\n"
                     "anything is sent. DEVICE is ADDRESS or ACCOUNT@ADDRESS; the account's\n"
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
