// SPDX-License-Identifier: GPL-3.0-or-later
// config get|set|check|reset|restore|zones: cards' configuration through the
// fleet layer's configuration job, the values taken from the arguments with
// the Configuration dialog's own checks. One card is a fleet of one.
#include <cstdlib>
#include <map>

#include "cli/ConfigValues.h"
#include "cli/FleetArgs.h"
#include "cli/FleetRunner.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "fleet/BackupStore.h"
#include "fleet/ConfigJob.h"
#include "platform/Files.h"

namespace corvane::cli {
namespace {

// Turns the arguments of the config subcommands into a ConfigWork and runs it as one job over a
// fleet of cards. Values and devices are judged first, so that wrong ones are refused before a
// socket is opened; then comes the dry run, where there is one, or RunConfigJob, which fills a
// results vector in the order of the fleet's cards. A `want` callback, where set, turns the
// configuration as read into the wanted one and borrows values from Execute's frame, which must
// outlive the job. Text lines come as cards end; JSON and tables are built from the results
// afterwards.
const Positional kDevice = {"DEVICE", "ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC of the card"};
// DEVICE may be left out here, since the cards can also come from --devices or --retry-from;
// Cards() refuses the case where none of them was given.
const Positional kDevices = {"DEVICE", "ADDRESS, MAC, ACCOUNT@ADDRESS or ACCOUNT@MAC of a card", 0, -1};
const char* kPasswordHelp =
    "One DEVICE is served with its own password: $CORVANE_PASSWORD, --password-file\n"
    "FILE, or a prompt when standard input is a terminal.";
const char* kFleetHelp =
    "Several DEVICEs, or --devices FILE, are worked on at once (--parallel), each\n"
    "with its own account (ACCOUNT@, the file's; --batch-account fills the cards\n"
    "that name none) and one password for all: $CORVANE_BATCH_PASSWORD,\n"
    "--batch-password-file FILE, or a prompt.";
// get and check work under these limits, the commands that change a card under the ones below. A
// command that offers FleetOptions must build them from the same limits it hands to Cards(), or
// the help and the parsing would disagree.
const FleetLimits kReadLimits{kConfigReadsAtOnce, 32, false};
const FleetLimits kWriteLimits{kConfigWritesAtOnce, 10, true};

// The environment is handed in as a callback, and the store is built when a command runs, so that
// the directory follows the environment of that moment.
BackupStore Backups() { return BackupStore(BackupDirectory([](const char* name) { return std::getenv(name); })); }

const Option kDryRun = {"--dry-run", "",
                        "print what would be sent to each card and send nothing\n(the cards are not even read)"};

// The cards of the command, refused with the reason; an empty list for a
// retry with nothing left (said, exit 0).
std::optional<FleetArgs> Cards(const Arguments& args, const std::vector<std::string>& devices,
                               const FleetLimits& limits, bool password, std::string& error) {
  auto fleet = ReadFleetArgs(args, devices, limits, password, error);
  // A null fleet already has its reason in `error` and passes through as it is. An engaged but
  // empty one is an error here unless --retry-from explains it.
  if (fleet && fleet->cards.empty() && !args.Has("--retry-from")) {
    error = "needs DEVICE or --devices FILE";
    return std::nullopt;
  }
  return fleet;
}

// Runs the job over the cards on a runtime of its own, the report created first.
ExitStatus RunConfigJob(ConfigWork work, const FleetArgs& fleet, const FleetOutput& output, Streams io,
               const std::string& invocation, std::vector<CardResult>& results) {
  // Declared before the job, which is built on this runtime's network: locals are destroyed in
  // reverse order, so the job goes first.
  Runtime runtime;
  // This return and the one for a failed report leave `results` empty. Callers rely on that: they
  // compare its size with the fleet's, or test it for empty, before they look at a card's result.
  if (!runtime.OpenEndpoint()) {
    io.err << invocation << ": cannot open the protocol endpoint\n";
    return ExitStatus::Failed;
  }
  // Filled in here so that the commands can build their work without handling the password. It has
  // to happen before `work` is moved into the job on the next line.
  work.password = fleet.password;
  ConfigJob job(runtime.Network(), std::move(work));
  std::optional<ReportFile> report;
  std::string error;
  // A report that cannot be created is found while no card has been touched. With no report asked
  // for, the optional stays empty and RunFleetJob gets a null pointer; otherwise it gets a pointer
  // to this local, which lives until the run is over.
  if (!CreateReport(fleet, job, report, error)) {
    io.err << invocation << ": " << error << "; nothing was sent\n";
    return ExitStatus::BadArguments;
  }
  return RunFleetJob(runtime, job, fleet, report ? &*report : nullptr, output, io, invocation, results);
}

// The values, judged as far as they can be without the card; a refusal is
// said the dialog's way and sends nothing.
std::optional<Assignments> Values(const std::vector<std::string>& given, Streams io, const std::string& invocation,
                                  std::optional<ExitStatus>& refused) {
  // Each path that returns nullopt also sets `refused`, and the callers dereference it without
  // looking. A new early return must do the same.
  std::string error;
  if (given.empty()) {
    io.err << invocation << ": needs FIELD=VALUE\n";
    refused = ExitStatus::BadArguments;
    return std::nullopt;
  }
  auto values = ParseAssignments(given, error);
  if (!values) {
    io.err << invocation << ": " << error << "\n";
    refused = ExitStatus::BadArguments;
    return std::nullopt;
  }
  // Here an engaged result means refusal, the reverse of the parse above. Rules that depend on
  // what the card reports are left to WantedRecord, which runs later, once that card's
  // configuration is known.
  if (const auto refusal = CheckValuesAlone(*values)) {
    io.err << RefusalLine(*refusal) << "\n" << invocation << ": the values were refused; nothing was sent\n";
    refused = ExitStatus::BadArguments;
    return std::nullopt;
  }
  return values;
}

// set and check: each card's line as it ends (with the named fields that
// differ, where they do), or JSON once every card ended.
ExitStatus RunNamedValues(ConfigWork work, const FleetArgs& fleet, Streams io, const std::string& invocation) {
  // Both are copied out before `work` is moved into RunConfigJob, because the JSON keys below
  // still depend on the mode.
  const bool json = fleet.json, check = work.mode == ConfigWork::Mode::Check;
  const auto differs = [](const CardResult& r) {
    return r.outcome == CardOutcome::Differs || r.outcome == CardOutcome::ReadBackDiffers;
  };
  const FleetOutput output{[json, differs](const FleetCard&, const CardResult& r) -> std::optional<std::string> {
    // With --json no text is returned per card, so that standard output holds nothing but the one
    // array printed at the end.
    if (json) return std::nullopt;
    std::string word = CardWord(r);
    if (differs(r)) word += ": " + DifferencesText(r.differences);
    return word;
  }};
  std::vector<CardResult> results;
  const ExitStatus status = RunConfigJob(std::move(work), fleet, output, io, invocation, results);
  // Results and cards are paired by index below, so the sizes must agree. After an early failure
  // they do not, and then no array is printed: the message on standard error and the exit status
  // tell what happened.
  if (!json || results.size() != fleet.cards.size()) return status;
  auto all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < results.size(); ++i) {
    const CardResult& r = results[i];
    nlohmann::ordered_json card = CardJson(fleet.cards[i], r);
    // The keys of before: check's "status", set's "result" and "backup".
    card[check ? "status" : "result"] = CardWordPlain(r);
    // A matching card gets the key under check as well, so a script can read it for both answers
    // of a comparison. A card that gave no answer has nothing to compare and lacks the key; under
    // set it appears just for ReadBackDiffers.
    if (differs(r) || (check && r.outcome == CardOutcome::Matches)) card["differences"] = DifferencesJson(r.differences);
    // An empty path becomes null rather than an empty string, so that a reader can tell "no backup
    // recorded" from a file name.
    if (!check) card["backup"] = r.backup.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.backup);
    all.push_back(card);
  }
  io.out << DumpJson(all, 2) << "\n";
  return status;
}

// Runs a default ConfigWork, without `want`, `fields` or a backup store. What is printed depends
// on fleet->single: one card gives a listing or a JSON object, a fleet gives a table, CSV lines or
// a JSON array.
class ConfigGet : public Command {
 public:
  ConfigGet()
      : Command("get", "print the configuration of a card, or of many",
                std::string("Reads the card's configuration and prints it under the same labels as the\n"
                            "window, or as JSON with the field names that \"set\" takes. ") +
                    kPasswordHelp + "\n\n" + kFleetHelp +
                    "\nThen one row per card: its address, read | no response | refused (Error N),\n"
                    "and the fields; --json an array of {address, outcome, status, config}, --csv\n"
                    "a line per card. Exit status 0 when every card was read, 1 otherwise.\n\n" +
                    CardWordsHelp()) {
    options_ = {{"--json", "", "print the configuration as JSON"},
                {"--csv", "", "several cards: print a CSV line per card"}};
    for (Option& o : FleetOptions(kReadLimits)) options_.push_back(std::move(o));
    positionals_ = {kDevices};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const bool json = args.Has("--json"), csv = args.Has("--csv");
    if (json && csv) return Fail(io, ExitStatus::BadArguments, "--json or --csv, not both");
    const auto fleet = Cards(args, args.Positionals(), kReadLimits, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    // This can be judged only after Cards(), since it takes the devices read to know whether the
    // command is for a single card.
    if (fleet->single && csv) return Fail(io, ExitStatus::BadArguments, "--csv is for several cards; one card: --json");
    std::vector<CardResult> results;
    // The table, or the one card's configuration, once every card ended;
    // why one card was not read, on stderr as it ends.
    FleetOutput output{[single = fleet->single](const FleetCard&, const CardResult& r) -> std::optional<std::string> {
      // A fleet needs no line here, because its table, CSV or JSON has a status for each card. A
      // single card that was read needs none either, as its configuration is the answer.
      if (!single || r.config) return std::nullopt;
      return CardWord(r);
    }};
    // Keeps standard output free for the configuration itself, so that it can be redirected to a
    // file or piped without a failure message mixed in.
    output.linesOnStderr = true;
    const ExitStatus status = RunConfigJob(ConfigWork{}, *fleet, output, io, invocation_, results);
    // Also makes front() below valid for a single card: with an early failure `results` would be
    // empty.
    if (results.size() != fleet->cards.size()) return status;
    if (fleet->single) {
      const CardResult& r = results.front();
      // When the one card was not read, standard output stays empty even with --json; the callback
      // above has given the reason on standard error. The array for several cards instead keeps
      // such a card, with a null config.
      if (r.config) io.out << (json ? ConfigurationJsonText(*r.config) : Listing(*r.config, OffersFor(*r.config, {}, {})));
      return status;
    }
    if (json) {
      auto all = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < results.size(); ++i) {
        nlohmann::ordered_json card = CardJson(fleet->cards[i], results[i]);
        card["status"] = CardWordPlain(results[i]);
        card["config"] = results[i].config ? ConfigJson(*results[i].config) : nlohmann::ordered_json(nullptr);
        all.push_back(card);
      }
      io.out << DumpJson(all, 2) << "\n";
      return status;
    }
    std::vector<std::string> headers = {"Address", "Status"};
    // Headers and rows both walk kConfigFields, so a field added to that table gets its column in
    // both without a change here.
    for (const ConfigField& f : kConfigFields) headers.push_back(f.name);
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const CardResult& r = results[i];
      std::vector<std::string> row = {Printable(fleet->cards[i].Name()), csv ? CardWordPlain(r) : CardWord(r)};
      // A card that was not read, or that lacks a field, gets an empty cell instead of a skipped
      // one. Each row thus keeps two cells plus one per field, and later columns stay under their
      // own header. The test of r.config must come first, as it guards the dereference.
      for (const ConfigField& field : kConfigFields)
        row.push_back(r.config && HasField(*r.config, field) ? FieldValueText(*r.config, field) : std::string());
      rows.push_back(row);
    }
    if (!csv) {
      io.out << Table(headers, rows);
      return status;
    }
    std::string line;
    // An empty line marks the first column here, which works because the first header, "Address",
    // is not empty. The rows below go by the column index instead, since their cells can be empty.
    for (const auto& h : headers) line += (line.empty() ? "" : ",") + CsvField(h);
    io.out << line << "\n";
    for (const auto& row : rows) {
      line.clear();
      for (std::size_t c = 0; c < row.size(); ++c) line += (c ? "," : "") + CsvField(row[c]);
      io.out << line << "\n";
    }
    return status;
  }
};

// The order in Execute matters: values are judged before the devices, so that a mistyped field is
// refused before a password is prompted for, and the checks that need the number of cards follow
// once the fleet is known.
class ConfigSet : public Command {
 public:
  ConfigSet()
      : Command("set", "change settings of a card, or of many",
                std::string("Checks every FIELD=VALUE by its field's rule first (a value refused is named\n"
                            "with the reason, and nothing at all is sent). Then each card is read, backed\n"
                            "up when a write follows (under $XDG_STATE_HOME/corvane/backups, see \"config\n"
                            "restore\"; when it cannot be saved, nothing is changed), written with every\n"
                            "other field as it was read, but only when a named field differs, and read\n"
                            "back. FIELD is one of the names that \"get --json\" prints (not hasUserLimits\n"
                            "or hasIPv6), or date (MM/DD/YYYY) or time (hh:mm:ss); values by name as below.\n"
                            "The IPv6 fields are taken only from a card whose DHCPv6 client is off.\n") +
                    kPasswordHelp + "\n\n" + kFleetHelp +
                    "\nOne line per card as it ends: ADDRESS unchanged | verified | written, read back\n"
                    "differs: FIELD=... | no response | refused (Error N) | not reached (stderr says\n"
                    "why the values were not for it). ipAddress, hostName and ipv6Address are set one\n"
                    "card at a time. Exit status 0 when every card ended unchanged or verified, 1\n"
                    "otherwise, 2 for values refused before anything was sent.\n\n" +
                    CardWordsHelp() + "\n\nFIELD:" + SettingNames() + "\n\n" + kValueNamesHelp) {
    options_ = {kDryRun,
                {"--json", "", "each card's result as JSON (address, outcome, result,\ndifferences, backup)"}};
    for (Option& o : FleetOptions(kWriteLimits)) options_.push_back(std::move(o));
    positionals_ = {kDevices,
                    {"FIELD=VALUE", "a setting and its new value", 1, -1, SettingWords(), SettingValueWords()}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    std::vector<std::string> devices, given;
    // DEVICE and FIELD=VALUE can both be repeated, so their positions alone do not tell where one
    // list ends; the words are sorted into the two lists here.
    SplitDevices(args.Positionals(), devices, given);
    std::optional<ExitStatus> refused;
    const auto values = Values(given, io, invocation_, refused);
    if (!values) return *refused;
    const auto fleet = Cards(args, devices, kWriteLimits, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    // After Cards() an empty fleet means that --retry-from left no card to serve, so the command
    // ends here, ahead of the dry run and the job.
    if (fleet->cards.empty()) return NothingToRetry(args, io, invocation_);
    // Some fields, such as an IP address, must differ from card to card, so one value cannot go to
    // several. The test stands before the dry run, which therefore refuses the same commands as a
    // real run.
    if (fleet->cards.size() > 1)
      if (const auto why = PerCardField(*values)) return Fail(io, ExitStatus::BadArguments, *why);
    if (fleet->dryRun) {
      std::vector<std::string> then = {"where a field differs: backed up, then SetConfigure with everything as read "
                                       "but:"};
      for (const std::string& g : given) then.push_back("  " + EscapedLocal(g));
      PrintDryRun(*fleet, "Configure (read the configuration)", then, io);
      return ExitStatus::Done;
    }
    // `work` holds a pointer to this store, and `want` a reference to the parsed values. Both have
    // to stay in this frame until RunNamedValues returns.
    const BackupStore backups = Backups();
    ConfigWork work;
    work.mode = ConfigWork::Mode::Write;
    // Called with a card's configuration as read: the named values are laid over it, so the other
    // fields go back as the card reported them. It can still refuse, because a value that passes
    // on its own may not fit this card.
    work.want = [&values](const DeviceConfig& read) { return WantedRecord(*values, read); };
    work.fields = NamedFields(*values);
    work.backups = &backups;
    return RunNamedValues(std::move(work), *fleet, io, invocation_);
  }
};

// Uses the same `want` and `fields` as set, so that both commands agree on what a value means and
// a check foretells what set would find different. The mode differs, no backup store is passed,
// and the read limits apply.
class ConfigCheck : public Command {
 public:
  ConfigCheck()
      : Command("check", "compare cards' settings with wanted values; write nothing",
                std::string("Reads each card and compares the named fields with the wanted values, taken\n"
                            "as \"config set\" would take them. Nothing is written. One line per card:\n"
                            "ADDRESS matches | differs: FIELD=card value (wanted VALUE), ... | no response\n"
                            "| refused (Error N). Exit status 0 when every card matches, 1 when one differs\n"
                            "or did not answer, 2 for refused arguments. ") +
                    kPasswordHelp + "\n\n" + kFleetHelp + "\n\n" + CardWordsHelp() + "\n\nFIELD:" + SettingNames() +
                    "\n\n" + kValueNamesHelp) {
    options_ = {{"--json", "", "the results as JSON, with each card's differences"}};
    for (Option& o : FleetOptions(kReadLimits)) options_.push_back(std::move(o));
    positionals_ = {kDevices,
                    {"FIELD=VALUE", "a setting and the value wanted", 1, -1, SettingWords(), SettingValueWords()}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    std::vector<std::string> devices, given;
    SplitDevices(args.Positionals(), devices, given);
    std::optional<ExitStatus> refused;
    const auto values = Values(given, io, invocation_, refused);
    if (!values) return *refused;
    const auto fleet = Cards(args, devices, kReadLimits, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    ConfigWork work;
    work.mode = ConfigWork::Mode::Check;
    work.want = [&values](const DeviceConfig& read) { return WantedRecord(*values, read); };
    work.fields = NamedFields(*values);
    return RunNamedValues(std::move(work), *fleet, io, invocation_);
  }
};

// reset and restore: the card's line (with the fields that read back
// otherwise), or with --json its object: address, outcome, result, backup.
const Option kOneCardJson = {"--json", "", "the result as JSON: address, outcome, result, backup"};

// The JSON flag is copied into the callback, so the returned output does not depend on `fleet`
// staying alive. With --json it gives no text, and PrintOneCardJson prints the result after the
// job.
FleetOutput OneCardOutput(const FleetArgs& fleet) {
  return {[json = fleet.json](const FleetCard&, const CardResult& r) -> std::optional<std::string> {
    if (json) return std::nullopt;
    std::string word = CardWord(r);
    if (r.outcome == CardOutcome::ReadBackDiffers) word += ": " + DifferencesText(r.differences);
    return word;
  }};
}

// Prints an array even for the one card, so that a script can read it like the output of "config
// set --json"; unlike there, no differences are included. Without --json, or after a run that
// ended early, it prints nothing.
void PrintOneCardJson(const FleetArgs& fleet, const std::vector<CardResult>& results, Streams io) {
  if (!fleet.json || results.size() != fleet.cards.size()) return;
  auto all = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < results.size(); ++i) {
    nlohmann::ordered_json card = CardJson(fleet.cards[i], results[i]);
    card["result"] = CardWordPlain(results[i]);
    card["backup"] = results[i].backup.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(results[i].backup);
    all.push_back(card);
  }
  io.out << DumpJson(all, 2) << "\n";
}

// The one card of reset and restore, as a fleet of one.
std::optional<FleetArgs> OneCard(const Arguments& args, bool password, std::string& error) {
  // Just the first word is passed on, because restore's second one is FILE and not a device. Both
  // callers change the card, hence the write limits.
  return ReadFleetArgs(args, {args.Positionals().at(0)}, kWriteLimits, password, error);
}

// Passes no `want` and no `fields`, as a reset has no wanted values; the mode and the backup store
// are the whole order. The options are listed one by one instead of through FleetOptions, so fleet
// options such as --parallel are not offered.
class ConfigReset : public Command {
 public:
  ConfigReset()
      : Command("reset", "return a card to its factory settings",
                std::string("Sends Reset: the card returns to its factory settings. As the Configuration\n"
                            "dialog's Reset to Default, this is offered for firmware 1.12 or later and for\n"
                            "a Projector: the card is first asked for its version and model with a\n"
                            "Discover sent to it alone. The card is then read, and its configuration\n"
                            "saved, as \"config set\" does, before the Reset goes out.\n") +
                    kPasswordHelp) {
    options_ = {{"--yes", "", "confirm the reset (required)"}, kDryRun, SecretFileOption(CardPassword({})),
                LocalOption(), kOneCardJson};
    positionals_ = {kDevice};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    // A dry run changes nothing and so needs no --yes. The test comes before OneCard, so that an
    // unconfirmed reset is refused before a password is asked for.
    if (!args.Has("--yes") && !args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "every setting of the card returns to its default: confirm with --yes");
    std::string error;
    const auto fleet = OneCard(args, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    if (fleet->dryRun) {
      PrintDryRun(*fleet, "Discover (the card's version and model, asked of it alone)",
                  {"Configure (read the configuration), saved as a backup under " + EscapedLocal(Backups().Directory()),
                   "Reset (every setting returns to its factory value)"},
                  io);
      return ExitStatus::Done;
    }
    const BackupStore backups = Backups();
    ConfigWork work;
    work.mode = ConfigWork::Mode::Reset;
    work.backups = &backups;
    std::vector<CardResult> results;
    const ExitStatus status = RunConfigJob(std::move(work), *fleet, OneCardOutput(*fleet), io, invocation_, results);
    // front() on an empty vector is undefined, so the test for empty has to come first. The notice
    // goes to standard error to keep the JSON printed next parseable.
    if (!results.empty() && results.front().outcome == CardOutcome::Done)
      io.err << "Information: Please wait while the SNMP card is resetting.\n";
    PrintOneCardJson(*fleet, results, io);
    return status;
  }
};

// Shared by the refusal and restore's dry run, so both word a shape alike: (true, false) gives
// "with user limits and without IPv6". The std::string around the first part is needed, since two
// plain literals cannot be joined with +.
std::string ShapeText(bool userLimits, bool ipv6) {
  return std::string(userLimits ? "with" : "without") + " user limits and " + (ipv6 ? "with" : "without") + " IPv6";
}

// The record a backup gives the card as read: each field of the backup that
// differs goes in as FIELD=VALUE does with "config set", with the same
// checks and refusals; or why the backup is not for this card.
Checked<DeviceConfig> Restored(const BackupContent& backup, const std::string& path, const DeviceConfig& c) {
  const auto refuse = [](const std::string& why) { return Refusal{why, {}, NoticeIcon::None, {}}; };
  // The shapes must be equal in both directions: a backup without IPv6 is refused for a card with
  // it, just as the reverse is. This goes first because the fields can be compared meaningfully
  // only between cards of the same shape.
  if (backup.hasUserLimits != c.hasUserLimits || backup.hasIPv6 != c.hasIPv6)
    return refuse(EscapedLocal(path) + " was saved from a card " + ShapeText(backup.hasUserLimits, backup.hasIPv6) +
                  "; this card is " + ShapeText(c.hasUserLimits, c.hasIPv6));
  // A field the card holds already is left out, so that a value the card
  // reported but a user could not type goes back as it is.
  const std::vector<std::string> given = RestoreAssignments(backup, c);
  // With nothing left to change, the record goes back as it was read; the job then finds no
  // difference and the card ends Unchanged, which Execute reports.
  if (given.empty()) return c;
  std::string error;
  const auto values = ParseAssignments(given, error);
  // The values are parsed after the card was read, because which of them matter is not known
  // earlier. One that cannot be parsed therefore refuses the restore only when it differs from the
  // card's own.
  if (!values) return refuse(EscapedLocal(path) + ": " + error);
  // If the backup differs from the card in one field, `given` holds one assignment, and the record
  // is `c` with that field replaced.
  return WantedRecord(*values, c);
}

// Runs in the same Write mode as set; the difference is that `want` takes its values from a file
// and compares them with the card before choosing which to apply.
class ConfigRestore : public Command {
 public:
  ConfigRestore()
      : Command("restore", "write a saved configuration back to a card",
                std::string("Writes a configuration saved by \"config set\", \"config reset\" or \"get --json\"\n"
                            "back to a card: each field of FILE that differs from what the card reports\n"
                            "is changed as FIELD=VALUE is with \"config set\", with the same checks. A file\n"
                            "taken from a card of another shape (user limits, IPv6) is refused. The\n"
                            "configuration as read is saved first, and the card read back.\n") +
                    kPasswordHelp) {
    options_ = {kDryRun, SecretFileOption(CardPassword({})), LocalOption(), kOneCardJson};
    positionals_ = {kDevice, {"FILE", "a saved configuration (JSON)"}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const std::string path = args.Positionals().at(1);
    // The file is read and parsed before OneCard, so that a missing or malformed one is refused
    // before a password is prompted for.
    const auto text = ReadRegularFile(path, 1 << 16);
    if (!text) return Fail(io, ExitStatus::BadArguments, "cannot read " + EscapedLocal(path));
    const auto backup = ReadBackup(*text, error);
    if (!backup) return Fail(io, ExitStatus::BadArguments, EscapedLocal(path) + " " + error);
    const auto fleet = OneCard(args, true, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    if (fleet->dryRun) {
      // A dry run does not read the card, so the differing fields are unknown. The whole backup is
      // listed instead, with the shape it requires stated as a condition.
      std::vector<std::string> then = {"SetConfigure with the fields below that differ from the card's, if the "
                                       "card is " +
                                       ShapeText(backup->hasUserLimits, backup->hasIPv6) + ":"};
      for (const auto& [name, value] : backup->fields) then.push_back("  " + name + "=" + EscapedLocal(value));
      PrintDryRun(*fleet, "Configure (read the configuration)", then, io);
      return ExitStatus::Done;
    }
    const BackupStore backups = Backups();
    ConfigWork work;
    work.mode = ConfigWork::Mode::Write;
    // Captures `backup` and `path` by reference, so both must live until RunConfigJob returns,
    // like the store that `work` points to.
    work.want = [&](const DeviceConfig& read) { return Restored(*backup, path, read); };
    // Names the fields of the whole backup, not just the differing ones, since the work is
    // described before the card has been read.
    for (const auto& [name, value] : backup->fields) work.fields.push_back(name);
    work.backups = &backups;
    std::vector<CardResult> results;
    const ExitStatus status = RunConfigJob(std::move(work), *fleet, OneCardOutput(*fleet), io, invocation_, results);
    if (!results.empty() && results.front().outcome == CardOutcome::Unchanged)
      io.err << "The card already holds this configuration; nothing was written.\n";
    PrintOneCardJson(*fleet, results, io);
    return status;
  }
};

// The table is built in a lambda called on the spot because its entries are unique_ptrs: an
// initializer list would have to copy them, while push_back can move them. The zones command comes
// from its own factory, as its class is not visible here.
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
                       t.push_back(ConfigZonesCommand());
                       return t;
                     }()) {}
};

}  // namespace

// The one way in from outside: the classes and helpers above sit in an unnamed namespace, so the
// command table reaches the group through this function.
std::unique_ptr<Command> ConfigCommand() { return std::make_unique<Config>(); }

}  // namespace corvane::cli
