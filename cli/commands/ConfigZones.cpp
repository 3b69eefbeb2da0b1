// SPDX-License-Identifier: GPL-3.0-or-later
// config zones: the Configuration dialog's time zone list, with what
// timeZone= takes for each zone. Asks no card.
#include <nlohmann/json.hpp>

#include "cli/ConfigValues.h"
#include "cli/Output.h"
#include "cli/commands/Commands.h"

namespace corvane::cli {
namespace {

class ConfigZones : public Command {
 public:
  ConfigZones()
      : Command("zones", "list the time zones that timeZone takes",
                "Lists the window's time zones in its order: the index that the card keeps\n"
                "(and \"config get --json\" prints), the zone's offset from GMT, and its text.\n"
                "\"config set\" and \"config check\" take timeZone= as any of the three; the\n"
                "offset when one zone alone has it. --json: an array of {index, offset,\n"
                "offsetMinutes, text}, offsetMinutes east of GMT.") {
    options_ = {{"--json", "", "print the list as JSON"}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    const std::vector<std::string> zones = TimeZoneTexts();
    if (args.Has("--json")) {
      auto all = nlohmann::ordered_json::array();
      for (std::size_t i = 0; i < zones.size(); ++i) {
        const std::string offset = ZoneOffset(zones[i]);
        all.push_back({{"index", i},
                       {"offset", offset},
                       {"offsetMinutes", OffsetMinutes(offset).value_or(0)},
                       {"text", zones[i]}});
      }
      io.out << DumpJson(all, 2) << "\n";
      return ExitStatus::Done;
    }
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < zones.size(); ++i) rows.push_back({std::to_string(i), ZoneOffset(zones[i]), zones[i]});
    io.out << Table({"Index", "Offset", "Time Zone"}, rows);
    return ExitStatus::Done;
  }
};

}  // namespace

std::unique_ptr<Command> ConfigZonesCommand() { return std::make_unique<ConfigZones>(); }

}  // namespace corvane::cli
