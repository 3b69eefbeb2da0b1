// SPDX-License-Identifier: GPL-3.0-or-later
// firmware-info: what the upgrade dialogs would show of a firmware file.
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/Output.h"
#include "cli/commands/Commands.h"
#include "operations/TransferFileChecks.h"
#include "platform/Files.h"
#include "platform/Wire.h"
#include "wire/Crc32.h"
#include "wire/FirmwareImage.h"

namespace corvane::cli {
namespace {

class FirmwareInfo : public Command {
 public:
  FirmwareInfo()
      : Command("firmware-info", "show the product, version, size and checksum of firmware files",
                "Each firmware file's own information (product and version, as the window's\n"
                "\"File Information:\" shows it), its size, its TFTP block count and the\n"
                "checksum the Upgrade command announces (its CRC-32 in hexadecimal; in JSON the\n"
                "signed decimal the command carries). A file qualifies when its name contains\n"
                "\".bin\", it names its product and version, and TFTP can carry it (33553919\n"
                "bytes at most: 65,535 blocks): upgrade sends no other (--force sends one whose\n"
                "product and version cannot be read). Exit status 0 when every file qualifies,\n"
                "1 otherwise.") {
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
      const bool named = QualifiesAsFirmwareName(name);
      const FirmwareImageInfo info = named && readable ? ReadFirmwareImageInfo(path) : FirmwareImageInfo{};
      // What upgrade sends without --force: a ".bin" that names its product
      // and version, and that the TFTP server can send.
      const auto tooLarge = readable ? TftpSizeProblem(path) : std::nullopt;
      const bool qualifies = named && IsCorrectUpgradeImage(info) && !tooLarge;
      if (!qualifies) status = ExitStatus::Failed;
      // A file that cannot be read has no checksum (never a 0 that looks real).
      std::optional<std::int32_t> checksum;
      if (readable) checksum = FirmwareChecksum(path);
      if (!checksum) status = ExitStatus::Failed;
      const std::int32_t crc = checksum.value_or(0);
      const long long blocks = size >= 0 ? size / std::int64_t(kTftpBlock) : -1;
      if (json) {
        nlohmann::ordered_json checksumJson;  // null when the file cannot be read
        if (checksum) checksumJson = crc;
        all.push_back({{"file", path},
                       {"readable", readable},
                       {"qualifies", qualifies},
                       {"information", Latin1ToUtf8(info.text)},
                       {"size", size},
                       {"blockCount", blocks},
                       {"checksum", checksumJson},
                       // The image's own words, none when it names them not.
                       {"product", info.product.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Latin1ToUtf8(info.product))},
                       {"version", info.version.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Latin1ToUtf8(info.version))}});
        continue;
      }
      io.out << EscapedLocal(path) << "\n";
      if (!readable || !checksum) {
        io.out << "  cannot be read\n";
        continue;
      }
      // The image's own bytes: escaped like text from the network.
      if (named) io.out << "  File Information: " << Printable(info.text) << "\n";
      else io.out << "  not read: the name does not contain \".bin\"\n";
      io.out << "  Size: " << size << " bytes\n  Blocks: " << blocks << " of 512 bytes (" << blocks + 1
             << " DATA packets)\n  Checksum: CRC-32 " << ChecksumHex(crc) << "\n";
      if (tooLarge) io.out << "  Does not qualify: " << *tooLarge << "\n";
    }
    // A path is the user's own text (UTF-8 as a rule); bytes that are not
    // UTF-8 become U+FFFD rather than failing the whole report.
    if (json) io.out << DumpJson(all, 2, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    return status;
  }
};

}  // namespace

std::unique_ptr<Command> FirmwareInfoCommand() { return std::make_unique<FirmwareInfo>(); }

}  // namespace corvane::cli
