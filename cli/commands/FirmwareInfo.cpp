// firmware-info: what the upgrade dialogs would show of a firmware file.
#include <nlohmann/json.hpp>

#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "platform/Files.h"
#include "upgrade/Crc32.h"
#include "upgrade/FirmwareImage.h"

namespace corvane::cli {
namespace {

class FirmwareInfo : public Command {
 public:
  FirmwareInfo()
      : Command("firmware-info", "show what the upgrade dialogs would show of firmware files",
                "What the upgrade dialogs would show of each firmware file (\"File Information:\"),\n"
                "its size, its TFTP block count and the checksum the Upgrade command announces.") {
    options_ = {{"--json", "", "print the results as JSON"}};
    positionals_ = {{"FILE", "a firmware file", 1, -1}};
  }

 protected:
  ExitStatus Execute(const Arguments& args, Streams io) override {
    const bool json = args.Has("--json");
    auto status = ExitStatus::Done;
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const std::string& path : args.Positionals()) {
      const std::string name = BaseName(path);
      RawFile f;
      const bool readable = f.Open(path);
      const std::int64_t size = readable ? f.Size() : -1;
      f.Close();
      if (!readable) status = ExitStatus::Failed;
      const bool qualifies = QualifiesAsFirmwareName(name);
      const FirmwareImageInfo info = qualifies ? ReadFirmwareImageInfo(path) : FirmwareImageInfo{};
      const std::int32_t checksum = FirmwareChecksum(path);
      const long long blocks = size >= 0 ? size / 512 : -1;
      if (json) {
        all.push_back({{"file", path},
                       {"readable", readable},
                       {"qualifies", qualifies},
                       {"information", Latin1ToUtf8(info.text)},
                       {"size", size},
                       {"blockCount", blocks},
                       {"checksum", checksum}});
        continue;
      }
      io.out << path << "\n";
      if (!readable) {
        io.out << "  cannot be read\n";
        continue;
      }
      // The image's own bytes: escaped like text from the network.
      if (qualifies) io.out << "  File Information: " << Printable(info.text) << "\n";
      else io.out << "  not read: the name does not contain \".bin\"\n";
      io.out << "  Size: " << size << " bytes\n  Blocks: " << blocks << " of 512 bytes (" << blocks + 1
             << " DATA packets)\n  Checksum: " << checksum << "\n";
    }
    // A path is the user's own text (UTF-8 as a rule); bytes that are not
    // UTF-8 become U+FFFD rather than failing the whole report.
    if (json) io.out << all.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return status;
  }
};

}  // namespace

std::unique_ptr<Command> FirmwareInfoCommand() { return std::make_unique<FirmwareInfo>(); }

}  // namespace corvane::cli
