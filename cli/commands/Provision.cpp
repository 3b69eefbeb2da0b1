// SPDX-License-Identifier: GPL-3.0-or-later
// provision --plan FILE: new cards given their addresses and names from a
// plan, each found by its MAC, through the fleet layer's provisioning job.
// The plan is checked first; one Discover round finds the cards and tells
// which addresses are taken; then each card is read, written where a named
// field differs, and waited for at its new address.
#include <cstdlib>
#include <map>
#include <set>

#include "cli/ConfigValues.h"
#include "cli/DeviceArgs.h"
#include "cli/FleetArgs.h"
#include "cli/FleetRunner.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/PlanFile.h"
#include "cli/commands/Commands.h"
#include "fleet/BackupStore.h"
#include "fleet/ConfigJob.h"
#include "fleet/ProvisionJob.h"

namespace corvane::cli {
namespace {

const FleetLimits kLimits{1, 10, true};
constexpr int kDefaultWait = 60;

// The fleet options a plan's cards take: not --devices (the plan names
// them) nor one card's own password (a plan is a batch).
std::vector<Option> ProvisionFleetOptions() {
  std::vector<Option> out;
  for (Option& o : FleetOptions(kLimits))
    if (o.name != "--devices" && o.name != "--password-file") out.push_back(std::move(o));
  return out;
}

// "198.19.1.50 -> 198.18.0.51", or where it stays.
std::string Moves(const CardResult& r, const std::optional<IPv4Bytes>& target) {
  if (!r.foundAt) return {};
  if (!target || *target == *r.foundAt) return "at " + FormatIPv4(*r.foundAt);
  return FormatIPv4(*r.foundAt) + " -> " + FormatIPv4(*target);
}

class Provision : public Command {
 public:
  Provision()
      : Command("provision", "give new cards their addresses and names from a plan, each found by its MAC",
                std::string(
                    "A plan is a device file whose lines name their cards by their MAC (the mac\n"
                    "column), with a column for each FIELD of \"config set\" to give them, named\n"
                    "exactly so (ipAddress, subnetMask, gatewayAddress, hostName, timeServer1,\n"
                    "...); an empty cell leaves that field as the card has it. \"discover --save\"\n"
                    "writes a plan once those columns are added (its address and host name\n"
                    "columns say where a card was found; it is looked for by its MAC all the same).\n\n"
                    "First the plan is checked, before anything is sent: every value by the\n"
                    "Configuration dialog's rules, and an address outside every local network\n"
                    "(refused unless --allow-unreachable), this PC's own, or a network's own or\n"
                    "broadcast address refuse the whole plan (exit 2); rows that name one MAC or\n"
                    "give one address end duplicate in the plan. Then one Discover round (the\n"
                    "limited and the directed broadcast of every local network, or of --network\n"
                    "and --mask; nothing to any card's own address) finds the cards: a row whose\n"
                    "MAC did not answer ends not found, one whose address another card answers at\n"
                    "address in use; --range gives each row without an ipAddress the next free\n"
                    "address of the range (no card answers there, no other row takes it), in the\n"
                    "plan's order, and a card already at an address of the range alone keeps it.\n"
                    "Then each card, in a turn of its own (--parallel): read where it answers\n"
                    "(by the limited broadcast naming its MAC, where other cards answer there too\n"
                    "or it lies outside the classful network), written only where a named field\n"
                    "differs (backed up first, as \"config set\" does), and, when its address\n"
                    "changed, asked at the new address until it answers there (--wait), then read\n"
                    "back. One line per card as it ends, named by its MAC: provisioned |\n"
                    "unchanged | not found | refused (Error N: ...) | no response | not back at\n"
                    "ADDRESS | address in use | duplicate in the plan | written, read back differs\n"
                    "| not reached (stderr says why). Each card's password is the batch password:\n"
                    "$CORVANE_BATCH_PASSWORD, --batch-password-file FILE, or a prompt; its account\n"
                    "the plan's account column, else --batch-account. Exit status 0 when every\n"
                    "card ended provisioned or unchanged, 1 otherwise, 2 for a plan refused before\n"
                    "anything was written.\n\n") +
                    CardWordsHelp() + "\n\nFIELD:" + SettingNames() + "\n\n" + kValueNamesHelp) {
    options_ = {
        {"--plan", "FILE", "the plan: CSV with a mac column and the FIELD columns\nto give (required)"},
        {"--range", "FIRST-LAST",
         "give each row without an ipAddress the next free address\nof this range, in the plan's order"},
        {"--wait", "SECONDS",
         "how long a card whose address changed has to answer\nat its new address, 1 to 3600 (default 60)"},
        {"--allow-unreachable", "", "let an address outside every local network be given"},
        {"--network", "ADDR", "with --mask: the Discover round on this network\ninstead of every local one"},
        {"--mask", "MASK", "the subnet mask of --network"},
        {"--check", "",
         "read each card and compare it with its row: matches |\ndiffers: FIELD=... (nothing is written)"},
        {"--dry-run", "",
         "check the plan and find the cards (the Discover round\nonly), print what each card would be given, "
         "and read\nor write nothing"},
        {"--json", "", "each card's result as JSON (line, mac, address, target,\noutcome, result, differences, "
                       "backup)"},
    };
    for (Option& o : ProvisionFleetOptions()) options_.push_back(std::move(o));
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const auto planPath = args.Value("--plan");
    if (!planPath) return Fail(io, ExitStatus::BadArguments, "needs --plan FILE");
    if (args.Has("--check") && args.Has("--dry-run"))
      return Fail(io, ExitStatus::BadArguments, "--check or --dry-run, not both");
    auto fleet = ReadFleetOptions(args, kLimits, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    int wait = kDefaultWait;
    if (!ReadOptionNumber(args, "--wait", 1, 3600, wait, error)) return Fail(io, ExitStatus::BadArguments, error);
    PlanRules rules;
    rules.allowUnreachable = args.Has("--allow-unreachable");
    if (const auto range = args.Value("--range")) {
      rules.range = ParseAddressRange(*range, error);
      if (!rules.range) return Fail(io, ExitStatus::BadArguments, error);
    }
    const auto network = args.Value("--network"), mask = args.Value("--mask");
    if (network.has_value() != mask.has_value())
      return Fail(io, ExitStatus::BadArguments, "--network and --mask go together");
    // Made before the plan is judged, for its local networks; nothing is
    // sent before the endpoint is opened below.
    Runtime runtime;
    std::optional<std::vector<RoundSend>> swept;
    if (network) {
      const auto n = ParseDottedQuad(*network);
      if (!n)
        return Fail(io, ExitStatus::BadArguments,
                    "--network " + EscapedLocal(*network) + " is not a dotted quad (four numbers 0 to 255)");
      const auto m = ParseNetmask(*mask, error);
      if (!m) return Fail(io, ExitStatus::BadArguments, "--mask " + error);
      // Its directed broadcast, and the limited one out of the interface
      // of the local address in that network (else as the routes choose).
      const std::uint32_t net = ToHostOrder(*n), bits = ToHostOrder(*m);
      std::uint32_t from = 0;
      for (const SubnetEntry& s : runtime.Subnets())
        if ((ToHostOrder(s.address) & bits) == (net & bits)) from = ToHostOrder(s.address);
      swept = std::vector<RoundSend>{{RoundSend::Limited, from}, {RoundSend::Directed, net | ~bits}};
    }

    // The plan, judged whole before anything is sent.
    std::vector<std::string> refusals;
    auto plan = ReadPlan(*planPath, refusals);
    if (!plan) return Refused(refusals, io);
    if (const auto retry = args.Value("--retry-from")) {
      const auto again = RetryCards(*retry, error);
      if (!again) return Fail(io, ExitStatus::BadArguments, error);
      std::set<std::string> macs;
      for (const FleetCard& c : *again)
        if (!c.mac.empty()) macs.insert(MacKey(c.mac).value_or(c.mac));
      std::erase_if(*plan, [&](const PlanEntry& e) { return !macs.count(MacKey(e.card.mac).value_or(e.card.mac)); });
      if (plan->empty()) return NothingToRetry(args, io, invocation_);
    }
    rules.locals = runtime.Subnets();
    std::vector<PlanRow> rows;
    for (const PlanEntry& e : *plan) rows.push_back(e.row);
    PlanFindings findings = CheckPlan(rows, rules);
    if (!findings.refusals.empty()) return Refused(findings.refusals, io);

    for (const PlanEntry& e : *plan) fleet->cards.push_back(e.card);
    if (!TakeBatchAccount(args, *fleet, error)) return Fail(io, ExitStatus::BadArguments, error);
    const bool dryRun = fleet->dryRun;
    if (!dryRun && !ReadFleetPassword(args, *fleet, error)) return Fail(io, ExitStatus::BadArguments, error);
    std::optional<ReportFile> report;
    if (!dryRun && !CreateReport(*fleet, report, error))
      return Fail(io, ExitStatus::BadArguments, error + "; nothing was sent");

    if (!runtime.OpenEndpoint()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    if (swept) runtime.SetRound(*swept);
    bool over = false;
    runtime.Round().WhenOver([&over] { over = true; });
    runtime.RunUntil([&over] { return over; });
    if (!runtime.Round().Sent()) return Fail(io, ExitStatus::Failed, "the Discover round could not be sent");
    CheckPlanAgainst(findings, rows, rules, runtime.Round().Answers());
    if (!findings.refusals.empty()) {
      for (const std::string& r : findings.refusals) io.err << r << "\n";
      return Fail(io, ExitStatus::BadArguments, "the plan was refused; only the Discover round was sent");
    }
    for (std::size_t i = 0; i < plan->size(); ++i)
      if (findings.fromRange[i] && findings.targets[i]) GiveAddress((*plan)[i], *findings.targets[i]);

    if (dryRun) return DryRun(*fleet, *plan, findings, runtime.Round(), io);

    const BackupStore backups(BackupDirectory([](const char* name) { return std::getenv(name); }));
    ProvisionWork work;
    work.check = args.Has("--check");
    work.backups = &backups;
    work.password = fleet->password;
    work.waitSeconds = wait;
    for (std::size_t i = 0; i < plan->size(); ++i) {
      const Assignments& values = (*plan)[i].values;
      ProvisionRow row;
      row.want = [&values](const DeviceConfig& read) { return WantedRecord(values, read); };
      row.fields = NamedFields(values);
      row.judged = findings.judged[i];
      work.rows.push_back(std::move(row));
    }
    ProvisionJob job(runtime.Network(), std::move(work));
    const bool json = fleet->json;
    std::map<int, std::optional<IPv4Bytes>> targetOfLine;
    for (std::size_t i = 0; i < plan->size(); ++i) targetOfLine[(*plan)[i].card.line] = findings.targets[i];
    const FleetOutput output{[json, &targetOfLine](const FleetCard& card,
                                                   const CardResult& r) -> std::optional<std::string> {
      if (json) return std::nullopt;
      const std::string word = CardWord(r);
      if (r.outcome == CardOutcome::Differs || r.outcome == CardOutcome::ReadBackDiffers)
        return word + ": " + DifferencesText(r.differences);
      const bool placed = r.outcome == CardOutcome::Provisioned || r.outcome == CardOutcome::Unchanged ||
                          r.outcome == CardOutcome::Matches;
      const std::string moves = placed ? Moves(r, targetOfLine[card.line]) : std::string();
      return moves.empty() ? word : word + ": " + moves;
    }};
    std::vector<CardResult> results;
    const ExitStatus status =
        RunFleetJob(runtime, job, *fleet, report ? &*report : nullptr, output, io, invocation_, results);
    if (json && results.size() == plan->size()) {
      auto all = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < results.size(); ++i) {
        const CardResult& r = results[i];
        nlohmann::ordered_json card = {{"line", (*plan)[i].card.line}};
        card.update(CardJson((*plan)[i].card, r));
        const auto& target = findings.targets[i];
        card["target"] = target ? nlohmann::ordered_json(FormatIPv4(*target)) : nullptr;
        card["result"] = CardWordPlain(r);
        if (r.outcome == CardOutcome::Differs || r.outcome == CardOutcome::ReadBackDiffers ||
            r.outcome == CardOutcome::Matches)
          card["differences"] = DifferencesJson(r.differences);
        card["backup"] = r.backup.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.backup);
        all.push_back(card);
      }
      io.out << DumpJson(all, 2) << "\n";
    }
    return status;
  }

 private:
  ExitStatus Refused(const std::vector<std::string>& refusals, Streams io) {
    for (const std::string& r : refusals) io.err << r << "\n";
    return Fail(io, ExitStatus::BadArguments, "the plan was refused; nothing was sent");
  }

  // What each row would be given, as far as the round tells.
  ExitStatus DryRun(const FleetArgs& fleet, const std::vector<PlanEntry>& plan, const PlanFindings& findings,
                    const DiscoverRound& round, Streams io) {
    auto all = nlohmann::ordered_json::array();
    if (!fleet.json) io.out << "Dry run: only the Discover round was sent; no card was read or written.\n";
    for (std::size_t i = 0; i < plan.size(); ++i) {
      const PlanEntry& e = plan[i];
      const auto found = round.WithMac(e.card.mac);
      const auto& judged = findings.judged[i];
      const auto& target = findings.targets[i];
      nlohmann::ordered_json card = {
          {"line", e.card.line},
          {"address", found.empty() ? nlohmann::ordered_json(nullptr)
                                    : nlohmann::ordered_json(FormatIPv4(found.front().address))},
          {"outcome", judged ? OutcomeWord(judged->outcome, judged->version) : "would be provisioned"},
          {"mac", Latin1ToUtf8(e.card.mac)},
          {"target", target ? nlohmann::ordered_json(FormatIPv4(*target)) : nullptr}};
      nlohmann::ordered_json fields = nlohmann::ordered_json::object();
      for (const std::string& g : e.given) fields[g.substr(0, g.find('='))] = g.substr(g.find('=') + 1);
      card["fields"] = fields;
      all.push_back(card);
      if (fleet.json) continue;
      io.out << "line " << e.card.line << " " << Printable(e.card.mac);
      if (judged) {
        io.out << " " << OutcomeWord(judged->outcome, judged->version);
        for (const std::string& note : judged->notes) io.out << " (" << note << ")";
        io.out << "\n";
        continue;
      }
      io.out << " at " << FormatIPv4(found.front().address);
      if (!found.front().identity.hostName.empty()) io.out << " (" << Printable(found.front().identity.hostName) << ")";
      io.out << ", account \"" << Printable(fleet.cards[i].account) << "\", password ********: ";
      io.out << (e.given.empty() ? "nothing to give" : "where a field differs, backed up, then given");
      for (const std::string& g : e.given) io.out << " " << EscapedLocal(g);
      io.out << "\n";
    }
    if (fleet.json) io.out << DumpJson(all, 2) << "\n";
    return ExitStatus::Done;
  }
};

}  // namespace

std::unique_ptr<Command> ProvisionCommand() { return std::make_unique<Provision>(); }

}  // namespace corvane::cli
