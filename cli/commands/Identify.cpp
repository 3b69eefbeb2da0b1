// SPDX-License-Identifier: GPL-3.0-or-later
// identify: what named cards say of themselves (a Discover sent to each card
// alone): firmware version, model, MAC address and host name. No sweep:
// only the cards named are asked (those named by their MAC found first by
// a Discover round).
#include <nlohmann/json.hpp>

#include "cli/DeviceSources.h"
#include "cli/FleetArgs.h"
#include "cli/FleetRunner.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "fleet/IdentifyJob.h"

namespace corvane::cli {
namespace {

class Identify : public Command {
 public:
  Identify()
      : Command("identify", "ask named cards their version, model, MAC address and host name",
                "Asks each card with a Discover sent to it alone (asked once more after a\n"
                "second of silence), up to --parallel at once, and prints what it answers: one\n"
                "row per card, or --json an array of {address, outcome, status, version, model,\n"
                "mac, hostName}; status is answered, no response, or (at once, when the system\n"
                "would not send to the card) network unreachable | no route to host | sending\n"
                "not permitted. No account or password is needed. A card outside the local\n"
                "address's classful network is asked by the limited broadcast, as every\n"
                "request for it goes; when several cards answer from its address (and no MAC\n"
                "was named for it, by a device file), that card ends not reached, and one card\n"
                "named alone ends the command with exit status 2. A card named by its MAC is\n"
                "found first by one Discover round (the broadcasts of every local network).\n"
                "Exit status 0 when every card answered, 1 otherwise.") {
    options_ = {{"--json", "", "print the answers as JSON"}, DeviceFileOption(),
                {"--parallel", "N", "ask up to N cards at once, 1 to 256 (default 256)"}, LocalOption()};
    positionals_ = {{"DEVICE", "a card: ADDRESS or MAC (an ACCOUNT@ is ignored)", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    const auto fleet = ReadFleetArgs(args, args.Positionals(), {256, 256, false}, false, error);
    if (!fleet) return Fail(io, ExitStatus::BadArguments, error);
    Runtime runtime;
    if (!runtime.OpenEndpoint()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    IdentifyJob job(runtime.Network());
    const FleetOutput quiet{[](const FleetCard&, const CardResult&) { return std::optional<std::string>(); }};
    std::vector<CardResult> results;
    const ExitStatus status = RunFleetJob(runtime, job, *fleet, nullptr, quiet, io, invocation_, results);
    auto all = nlohmann::ordered_json::array();
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const CardResult& r = results[i];
      const std::string address = Printable(fleet->cards[i].Name());
      nlohmann::ordered_json card = CardJson(fleet->cards[i], r);
      card["status"] = CardWord(r);
      if (!r.identity) {
        all.push_back(card);
        rows.push_back({address, CardWord(r)});
        continue;
      }
      const CardIdentity& id = *r.identity;
      card["version"] = Latin1ToUtf8(id.version);
      card["model"] = Latin1ToUtf8(id.model);
      card["mac"] = Latin1ToUtf8(id.mac);
      card["hostName"] = Latin1ToUtf8(id.hostName);
      all.push_back(card);
      rows.push_back({address, CardWord(r), id.version, id.model, id.mac, id.hostName});
    }
    if (status == ExitStatus::BadArguments) return status;  // one card that several answer for: said on stderr
    if (args.Has("--json")) io.out << DumpJson(all, 2) << "\n";
    else io.out << Table({"Address", "Status", "Version", "Model/Product", "Mac Address", "Host Name"}, rows);
    return status;
  }
};

}  // namespace

std::unique_ptr<Command> IdentifyCommand() { return std::make_unique<Identify>(); }

}  // namespace corvane::cli
