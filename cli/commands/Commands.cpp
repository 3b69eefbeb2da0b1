#include "cli/commands/Commands.h"

namespace corvane::cli {

CommandTable AllCommands() {
  CommandTable table;
  table.push_back(DiscoverCommand());
  table.push_back(ConfigCommand());
  table.push_back(FirmwareInfoCommand());
  table.push_back(Snmpv3Command());
  return table;
}

}  // namespace corvane::cli
