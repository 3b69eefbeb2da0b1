// SPDX-License-Identifier: GPL-3.0-or-later
// identify: what named cards say of themselves (a Discover for each card,
// sent to it alone or, outside the PC's classful network, to the limited
// broadcast, where only the named card's answer counts): firmware version,
// model, MAC address and host name. No sweep: only the cards named are asked.
#include <nlohmann/json.hpp>

#include "cli/DeviceFile.h"
#include "cli/Identify.h"
#include "cli/Outcomes.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

class Identify : public Command {
 public:
  Identify()
      : Command("identify", "ask named cards their version, model, MAC address and host name",
                "Asks each card with a Discover (asked once more after a second of silence)\n"
                "and prints what it answers: one row per card, or --json\n"
                "an array of {address, status, version, model, mac, hostName}; status is\n"
                "answered, no response, or (at once, when the system would not send to the\n"
                "card) network unreachable | no route to host | sending not permitted. No\n"
                "account or password is needed. A card outside the local address's classful\n"
                "network is asked by the limited broadcast, as every request for it goes; when\n"
                "several cards answer from its address (and no MAC was named for it, by a\n"
                "device file), nothing is printed and the exit status is 2. Exit status 0\n"
                "when every card answered, 1 otherwise.") {
    options_ = {{"--json", "", "print the answers as JSON"}, DeviceFileOption(), LocalOption()};
    positionals_ = {{"DEVICE", "a card: ADDRESS (an ACCOUNT@ is ignored)", 0, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    std::string error;
    if (!TakeLocalOption(args, error)) return Fail(io, ExitStatus::BadArguments, error);
    const auto devices = GatherDevices(args, args.Positionals(), error);
    if (!devices) return Fail(io, ExitStatus::BadArguments, error);
    Runtime runtime;
    if (!runtime.OpenEndpoint()) return Fail(io, ExitStatus::Failed, "cannot open the protocol endpoint");
    std::vector<std::uint32_t> cards;
    std::map<std::uint32_t, std::string> macs;
    for (const DeviceArg& d : *devices) {
      cards.push_back(ToHostOrder(d.address));
      if (!d.mac.empty()) macs[cards.back()] = d.mac;
    }
    std::map<std::uint32_t, SendError> unsent;
    const auto answers = AskIdentities(runtime, cards, &unsent, macs);
    bool shared = false;
    for (const auto& [ip, id] : answers)
      if (id.others > 0) {
        shared = true;
        io.err << invocation_ << ": " << SharedAddressText(FormatIPv4(FromHostOrder(ip))) << "\n";
      }
    if (shared) return ExitStatus::BadArguments;
    ExitStatus status = ExitStatus::Done;
    auto all = nlohmann::ordered_json::array();
    std::vector<std::vector<std::string>> rows;
    for (const DeviceArg& d : *devices) {
      const auto it = answers.find(ToHostOrder(d.address));
      const std::string address = FormatIPv4(d.address);
      if (it == answers.end()) {
        status = ExitStatus::Failed;
        const auto why = unsent.find(ToHostOrder(d.address));
        const std::string word = why == unsent.end() ? "no response" : OutcomeWord(UnsentOutcome(why->second));
        all.push_back({{"address", address}, {"status", word}});
        rows.push_back({address, word});
        continue;
      }
      const CardIdentity& id = it->second;
      all.push_back({{"address", address}, {"status", "answered"}, {"version", Latin1ToUtf8(id.version)},
                     {"model", Latin1ToUtf8(id.model)}, {"mac", Latin1ToUtf8(id.mac)},
                     {"hostName", Latin1ToUtf8(id.hostName)}});
      rows.push_back({address, "answered", id.version, id.model, id.mac, id.hostName});
    }
    if (args.Has("--json")) io.out << DumpJson(all, 2) << "\n";
    else io.out << Table({"Address", "Status", "Version", "Model/Product", "Mac Address", "Host Name"}, rows);
    return status;
  }
};

}  // namespace

std::unique_ptr<Command> IdentifyCommand() { return std::make_unique<Identify>(); }

}  // namespace corvane::cli
