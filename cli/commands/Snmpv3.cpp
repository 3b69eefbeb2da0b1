// SPDX-License-Identifier: GPL-3.0-or-later
// snmpv3 get|set-user|set-context|reset: cards' SNMPv3 user tables through
// the fleet layer's SNMPv3 job, the changes taken from the arguments with
// the SNMPv3 dialog's own checks. One card is a fleet of one.
#include <nlohmann/json.hpp>

#include "cli/Credentials.h"
#include "cli/FleetArgs.h"
#include "cli/FleetRunner.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/Runtime.h"
#include "cli/commands/Commands.h"
#include "fleet/UsmJob.h"
#include "operations/UsmChoice.h"

namespace corvane::cli {
namespace {

const SecretSource kAuthPassword{"auth password", "CORVANE_AUTH_PASSWORD", "--auth-password-file",
                                 "Auth password of the SNMPv3 user: ", kMaxUsmPassword};
const SecretSource kPrivPassword{"priv password", "CORVANE_PRIV_PASSWORD", "--priv-password-file",
                                 "Priv password of the SNMPv3 user: ", kMaxUsmPassword};

const char* LevelWord(int level) {
  static constexpr const char* kWords[] = {"noauth", "auth", "priv"};
  // The level is the index into the words, so their order must follow the level constants. The
  // bound is kUsmLevels and not the array's size: a new level needs its word here. A level of -1
  // gives "unknown".
  return level >= 0 && level < kUsmLevels ? kWords[level] : "unknown";
}

nlohmann::ordered_json UsmTableJson(const UsmTable& t) {
  nlohmann::ordered_json users = nlohmann::ordered_json::array();
  for (int k = 0; k < kUsmUsers; ++k)
    users.push_back({{"index", k + 1},
                     {"name", Latin1ToUtf8(t.users[std::size_t(k)].userName)},
                     {"level", LevelWord(UserLevel(t.securityLevels, k))}});
  return {{"engineId", Latin1ToUtf8(t.engineId)}, {"contextName", Latin1ToUtf8(t.contextName)}, {"users", users}};
}

// A user or context name as the dialog's field would take it: at most 8
// bytes and no control character (a tab would shift the fields after it).
std::optional<std::string> NameProblem(const std::string& what, const std::string& name) {
  if (name.size() > kMaxUsmName)
    return what + " " + QuotedExcerpt(name) + " is longer than " + std::to_string(kMaxUsmName) + " characters";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return what + " holds a control character";
  return std::nullopt;
}

// The user that set-user and remove-user work on: --index N, or --user NAME
// (on each card, the slot that holds that name).
struct UserChoice {
  int item = 0;      // --index, 1 to 8
  std::string user;  // --user; empty for --index

  // Takes the one of --index and --user that is given; the refusal otherwise.
  std::optional<std::string> Take(const std::optional<std::string>& index, const std::optional<std::string>& name) {
    std::string error;
    if (index) {
      const auto n = OptionNumber("--index", *index, 1, kUsmUsers, error);
      if (!n) return error;
      item = *n;
      return std::nullopt;
    }
    if (name->empty()) return "--user is empty";
    if (auto problem = NameProblem("--user", *name)) return problem;
    user = *name;
    return std::nullopt;
  }
  // The slot of the card's table: --index, or the first holding --user (-1: none).
  int Slot(const UsmTable& table) const {
    if (user.empty()) return item - 1;
    for (int k = 0; k < kUsmUsers; ++k)
      if (table.users[std::size_t(k)].userName == user) return k;
    return -1;
  }
  // Why a card ends not reached: no slot holds --user.
  std::string Missing() const { return "no user is named \"" + Printable(user) + "\" on this card"; }
  // As a dry run names the user: its number, or its name quoted.
  std::string Shown() const { return user.empty() ? std::to_string(item) : "\"" + Printable(user) + "\""; }
};

// DEVICE... (and the command's trailing positionals), the account's
// password, then the SNMPv3 job: each card's table read and, for a change,
// written where it differs.
class UsmCommand : public Command {
 protected:
  UsmCommand(std::string name, std::string summary, std::string description, FleetLimits limits)
      : Command(std::move(name), std::move(summary), std::move(description)), limits_(limits) {
    positionals_ = {{"DEVICE", "a card: ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC", 0, -1}};
    options_ = {{"--json", "", "print the result as JSON"}};
    if (limits.parallelMost == 0) {  // one card only
      options_.push_back(SecretFileOption(CardPassword({})));
      options_.push_back(LocalOption());
    }
    else
      for (Option& o : FleetOptions(limits)) options_.push_back(std::move(o));
  }

  // The command's own values, checked before anything is sent; a status
  // ends the command there.
  virtual std::optional<ExitStatus> Prepare(const Arguments&, Streams) { return std::nullopt; }
  // The change (none for get).
  virtual UsmWork Work() const { return {}; }
  // What a dry run says the write is; empty for a command that writes nothing.
  virtual std::string Change() const { return {}; }
  // After the run: what the command prints besides each card's line.
  virtual void Print(const FleetArgs& fleet, const std::vector<CardResult>& results, Streams io) const {
    if (!fleet.json) return;
    auto all = nlohmann::ordered_json::array();
    for (std::size_t i = 0; i < results.size(); ++i) {
      nlohmann::ordered_json card = CardJson(fleet.cards[i], results[i]);
      card["result"] = CardWordPlain(results[i]);
      all.push_back(card);
    }
    io.out << DumpJson(all, 2) << "\n";
  }
  virtual std::optional<std::string> Line(const FleetArgs& fleet, const CardResult& r) const {
    if (fleet.json) return std::nullopt;
    return CardWord(r);
  }
  virtual bool LinesOnStderr() const { return false; }
  static Option DryRunOption() {
    return {"--dry-run", "", "print what would be sent to each card and send nothing (not\neven the reading of its table)"};
  }
  // The positionals after the cards (set-context's NAME).
  std::size_t trailing_ = 0;

  ExitStatus Execute(const Arguments& args, Streams io) final {
    std::string error;
    const auto& positionals = args.Positionals();
    const std::vector<std::string> devices(positionals.begin(), positionals.end() - std::ptrdiff_t(trailing_));
    if (auto status = Prepare(args, io)) return *status;
    if (limits_.parallelMost == 0 && devices.size() != 1) return Fail(io, ExitStatus::BadArguments, "needs one DEVICE");
    const auto fleet = ReadFleetArgs(args, devices, limits_, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    if (fleet->cards.empty() && !args.Has("--retry-from"))
      return Fail(io, ExitStatus::BadArguments, "needs DEVICE or --devices FILE");
    if (fleet->cards.empty()) return NothingToRetry(args, io, invocation_);
    if (fleet->dryRun && !Change().empty()) {
      PrintDryRun(*fleet, "SNMPv3 (read the user table)", {Change()}, io);
      return ExitStatus::Done;
    }
    Runtime runtime;
    if (!runtime.OpenEndpoint()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    UsmWork work = Work();
    work.password = fleet->password;
    UsmJob job(runtime.Network(), std::move(work));
    std::optional<ReportFile> report;
    if (!CreateReport(*fleet, job, report, error))
      return Fail(io, ExitStatus::BadArguments, error + "; nothing was sent");
    FleetOutput output{[&](const FleetCard&, const CardResult& r) { return Line(*fleet, r); }};
    output.linesOnStderr = LinesOnStderr();
    std::vector<CardResult> results;
    const ExitStatus status =
        RunFleetJob(runtime, job, *fleet, report ? &*report : nullptr, output, io, invocation_, results);
    if (results.size() == fleet->cards.size()) Print(*fleet, results, io);
    return status;
  }

 private:
  FleetLimits limits_;
};

class Get : public UsmCommand {
 public:
  Get()
      : UsmCommand("get", "print the card's SNMPv3 users and context name",
                   "Reads the card's SNMPv3 user table: the engine identifier, the context name\n"
                   "and the eight users with their security levels. Nothing is written. Several\n"
                   "DEVICEs or --devices FILE: one row per card (--json: address, outcome, status,\n"
                   "table), read at once (--parallel), with one password for all\n"
                   "($CORVANE_BATCH_PASSWORD, --batch-password-file).\n\n" +
                       CardWordsHelp(),
                   {10, 32, false}) {}

 protected:
  // One card whose table was not read: why, on stderr, as it ends.
  std::optional<std::string> Line(const FleetArgs& fleet, const CardResult& r) const override {
    if (!fleet.single || r.table) return std::nullopt;
    return CardWord(r);
  }
  bool LinesOnStderr() const override { return true; }
  void Print(const FleetArgs& fleet, const std::vector<CardResult>& results, Streams io) const override {
    if (fleet.single) {
      const CardResult& r = results.front();
      if (!r.table) return;
      const UsmTable& t = *r.table;
      if (fleet.json) {
        io.out << DumpJson(UsmTableJson(t), 2) << "\n";
        return;
      }
      io.out << "Engine ID: " << Printable(t.engineId) << "\nContext Name: " << Printable(t.contextName) << "\n\n";
      std::vector<std::vector<std::string>> rows;
      for (int k = 0; k < kUsmUsers; ++k)
        rows.push_back({std::to_string(k + 1) + ".", t.users[std::size_t(k)].userName,
                        LevelText(UserLevel(t.securityLevels, k))});
      io.out << Table({"Index", "User Name", "Security Level"}, rows);
      return;
    }
    auto all = nlohmann::ordered_json::array();
    std::vector<std::string> headers = {"Address", "Status", "Engine ID", "Context Name"};
    for (int k = 1; k <= kUsmUsers; ++k) headers.push_back("User " + std::to_string(k));
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const CardResult& r = results[i];
      if (fleet.json) {
        nlohmann::ordered_json card = CardJson(fleet.cards[i], r);
        card["status"] = CardWordPlain(r);
        card["table"] = r.table ? UsmTableJson(*r.table) : nlohmann::ordered_json(nullptr);
        all.push_back(card);
        continue;
      }
      std::vector<std::string> row = {Printable(fleet.cards[i].Name()), CardWord(r)};
      if (r.table) {
        row.push_back(r.table->engineId);
        row.push_back(r.table->contextName);
        for (int k = 0; k < kUsmUsers; ++k)
          row.push_back(r.table->users[std::size_t(k)].userName + " (" +
                        LevelWord(UserLevel(r.table->securityLevels, k)) + ")");
      }
      rows.push_back(row);
    }
    io.out << (fleet.json ? DumpJson(all, 2) + "\n" : Table(headers, rows));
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
                   "characters. The user is --index N, or --user NAME: the slot that holds that\n"
                   "name on each card. A slot that holds another user's name is not overwritten\n"
                   "unless --replace (that card ends not reached, stderr says whose slot it is).\n"
                   "Several DEVICEs or --devices FILE: each card in turn (--parallel), with one\n"
                   "account password for all ($CORVANE_BATCH_PASSWORD); a key cannot be read back,\n"
                   "so each card ends written | no response | refused (Error N) | not reached.\n\n" +
                       CardWordsHelp(),
                   {1, 10, true}) {
    options_.push_back({"--index", "N", "the user, 1 to 8 as the dialog lists them"});
    options_.push_back({"--user", "NAME", "the user whose slot holds NAME (instead of --index)"});
    options_.push_back({"--name", "NAME", "the user name, 1 to 8 characters"});
    options_.push_back({"--level", "LEVEL", "noauth, auth or priv", {"noauth", "auth", "priv"}});
    options_.push_back({"--replace", "", "overwrite a slot that holds another user's name"});
    options_.push_back(SecretFileOption(kAuthPassword));
    options_.push_back(SecretFileOption(kPrivPassword));
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    const auto index = args.Value("--index"), user = args.Value("--user"), name = args.Value("--name"),
               level = args.Value("--level");
    if ((!index && !user) || !name || !level)
      return Fail(io, ExitStatus::BadArguments, "needs --index (or --user), --name and --level");
    if (index && user) return Fail(io, ExitStatus::BadArguments, "--index or --user, not both");
    if (auto refusal = user_.Take(index, user)) return Fail(io, ExitStatus::BadArguments, *refusal);
    std::string error;
    if (name->empty()) return Fail(io, ExitStatus::BadArguments, "--name is empty: an empty name writes nothing");
    if (auto problem = NameProblem("--name", *name)) return Fail(io, ExitStatus::BadArguments, *problem);
    name_ = *name;
    replace_ = args.Has("--replace");
    level_ = *level == "noauth" ? kNoAuthNoPriv : *level == "auth" ? kAuthNoPriv : *level == "priv" ? kAuthPriv : -1;
    if (level_ < 0)
      return Fail(io, ExitStatus::BadArguments, "--level " + EscapedLocal(*level) + " is not noauth, auth or priv");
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
  UsmWork Work() const override {
    // The same user, name, level and passwords for every card; each card's
    // keys localised with its own engine identifier.
    UsmWork w;
    w.edit = [this](const UsmTable& table) -> std::variant<UsmEdit, std::string> {
      const int slot = user_.Slot(table);
      if (slot < 0) return user_.Missing();
      const std::string& holder = table.users[std::size_t(slot)].userName;
      if (!holder.empty() && holder != name_ && !replace_)
        return "user " + std::to_string(slot + 1) + " is \"" + Printable(holder) +
               "\", another user (--replace overwrites it)";
      const auto chosen = ChooseUser(table, {slot, name_, level_, auth_, priv_});
      if (const auto* refusal = std::get_if<Refusal>(&chosen)) return RefusalLine(*refusal);
      if (const auto* edited = std::get_if<UsmTable>(&chosen)) return UsmEdit{UsmEdit::User, *edited};
      return UsmEdit{};
    };
    return w;
  }
  std::string Change() const override {
    std::string out =
        "SetSNMPv3 for user " + user_.Shown() + ": name \"" + Printable(name_) + "\", level " + LevelWord(level_);
    if (!auth_.empty()) out += ", auth password ********";
    if (!priv_.empty()) out += ", priv password ********";
    return out + " (sent as keys localised with the card's engine ID)";
  }

 private:
  UserChoice user_;
  int level_ = 0;
  bool replace_ = false;
  std::string name_, auth_, priv_;
};

class RemoveUser : public UsmCommand {
 public:
  RemoveUser()
      : UsmCommand("remove-user", "remove one SNMPv3 user from cards",
                   "Removes one of the card's eight SNMPv3 users: its slot is written with an empty\n"
                   "name, no authentication and keys of zeros, then read back. The user is --index\n"
                   "N, or --user NAME: the slot that holds that name on each card. A card whose\n"
                   "slot is empty already ends unchanged; one without a user of that name ends not\n"
                   "reached, with why on stderr. Each card: unchanged | verified | written, read\n"
                   "back differs | no response | refused (Error N) | not reached.\n\n" +
                       CardWordsHelp(),
                   {1, 10, true}) {
    options_.push_back({"--index", "N", "the user, 1 to 8 as the dialog lists them"});
    options_.push_back({"--user", "NAME", "the user whose slot holds NAME (instead of --index)"});
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    const auto index = args.Value("--index"), user = args.Value("--user");
    if (!index == !user) return Fail(io, ExitStatus::BadArguments, "needs --index or --user");
    if (auto refusal = user_.Take(index, user)) return Fail(io, ExitStatus::BadArguments, *refusal);
    return std::nullopt;
  }
  UsmWork Work() const override {
    UsmWork w;
    w.edit = [this](const UsmTable& table) -> std::variant<UsmEdit, std::string> {
      const int slot = user_.Slot(table);
      if (slot < 0) return user_.Missing();
      if (table.users[std::size_t(slot)].userName.empty()) return UsmEdit{};  // nothing to remove
      return UsmEdit{UsmEdit::User, ChooseRemoval(table, slot)};
    };
    // Read back: the slot empty, or no slot holding the name any more.
    w.shows = [this](const UsmTable& table) {
      const int slot = user_.Slot(table);
      return slot < 0 || table.users[std::size_t(slot)].userName.empty();
    };
    w.readBack = [this](const UsmTable& table) {
      const int slot = user_.Slot(table);
      return "user " + std::to_string(slot + 1) + " is still \"" + Printable(table.users[std::size_t(slot)].userName) +
             "\"";
    };
    return w;
  }
  std::string Change() const override {
    return "SetSNMPv3 for user " + user_.Shown() + ": an empty name, level noauth, keys of zeros";
  }

 private:
  UserChoice user_;
};

class SetContext : public UsmCommand {
 public:
  SetContext()
      : UsmCommand("set-context", "set the card's SNMPv3 context name",
                   "Sets the card's SNMPv3 context name. Each card is read, written only when its\n"
                   "context name differs, and read back: unchanged | verified | written, read back\n"
                   "differs | no response | refused (Error N) | not reached.\n\n" +
                       CardWordsHelp(),
                   {1, 10, true}) {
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
  std::string Change() const override { return "SetSNMPv3 with the context name \"" + Printable(name_) + "\""; }
  UsmWork Work() const override {
    UsmWork w;
    w.edit = [this](const UsmTable& table) -> std::variant<UsmEdit, std::string> {
      if (table.contextName == name_) return UsmEdit{};  // unchanged: nothing to write
      return UsmEdit{UsmEdit::Context, ChooseContext(table, name_)};
    };
    w.shows = [this](const UsmTable& table) { return table.contextName == name_; };
    w.readBack = [this](const UsmTable& table) {
      return "contextName=" + Printable(table.contextName) + " (wanted " + Printable(name_) + ")";
    };
    return w;
  }

 private:
  std::string name_;
};

class Reset : public UsmCommand {
 public:
  Reset()
      : UsmCommand("reset", "reset the card's SNMPv3 configuration",
                   "Resets the card's SNMPv3 configuration to its factory state. The card does not\n"
                   "answer it. Needs --yes.",
                   {1, 0, false}) {
    positionals_ = {{"DEVICE", "the card: ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC"}};
    options_.push_back({"--yes", "", "reset indeed"});
    options_.push_back(DryRunOption());
  }

 protected:
  std::optional<ExitStatus> Prepare(const Arguments& args, Streams io) override {
    if (!args.Has("--yes") && !args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "resets the card's SNMPv3 configuration only with --yes");
    return std::nullopt;
  }
  UsmWork Work() const override {
    UsmWork w;
    w.edit = [](const UsmTable& table) -> std::variant<UsmEdit, std::string> {
      return UsmEdit{UsmEdit::Reset, ChooseReset(table)};
    };
    return w;
  }
  std::string Change() const override { return "ResetSNMPv3 (the SNMPv3 configuration returns to its defaults)"; }
  void Print(const FleetArgs& fleet, const std::vector<CardResult>& results, Streams io) const override {
    if (results.front().outcome == CardOutcome::Done) io.err << "ResetSNMPv3 sent (the card does not answer it)\n";
    UsmCommand::Print(fleet, results, io);
  }
};

class Snmpv3 : public CommandGroup {
 public:
  Snmpv3()
      : CommandGroup("snmpv3", "read or change a card's SNMPv3 user table",
                     "Reads or changes a card's SNMPv3 user table; every value is checked before\n"
                     "anything is sent. DEVICE is ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC; the\n"
                     "account's password comes from $CORVANE_PASSWORD, --password-file FILE or a\n"
                     "prompt, the SNMPv3 user's passwords from $CORVANE_AUTH_PASSWORD /\n"
                     "--auth-password-file and $CORVANE_PRIV_PASSWORD / --priv-password-file, or\n"
                     "prompts; never from the command line.",
                     MakeSubcommands()) {}

 private:
  static CommandTable MakeSubcommands() {
    CommandTable t;
    t.push_back(std::make_unique<Get>());
    t.push_back(std::make_unique<SetUser>());
    t.push_back(std::make_unique<RemoveUser>());
    t.push_back(std::make_unique<SetContext>());
    t.push_back(std::make_unique<Reset>());
    return t;
  }
};

}  // namespace

std::unique_ptr<Command> Snmpv3Command() { return std::make_unique<Snmpv3>(); }

}  // namespace corvane::cli
