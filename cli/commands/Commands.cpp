#include "cli/commands/Commands.h"

namespace corvane::cli {

CommandTable AllCommands() {
  CommandTable table;
  table.push_back(DiscoverCommand());
  table.push_back(FirmwareInfoCommand());
  table.push_back(UpgradeCommand());
  return table;
}

}  // namespace corvane::cli
