#pragma once
// The firmware and configuration files last chosen for transfer, kept across
// runs in Corvane.ini (four lines, CR LF) in the directory that was current at
// start-up. Paths are kept whole: a path cut short would name another file.
#include <string>

namespace corvane {

struct TransferFiles {
  std::string firmwarePath;
  std::string firmwareName;
  std::string configPath;
  std::string configName;
};

inline constexpr const char* kSettingsFileName = "Corvane.ini";

std::string SettingsFilePath(const std::string& settingsDirectory);
// Empties the record, then fills it from the file; false when it cannot be opened.
bool LoadTransferFiles(const std::string& settingsDirectory, TransferFiles& files);
// Writes the record; a file that cannot be written is skipped silently.
void SaveTransferFiles(const std::string& settingsDirectory, const TransferFiles& files);
// The parser behind LoadTransferFiles, for any bytes.
void ParseTransferFiles(std::string_view content, TransferFiles& files);

}  // namespace corvane
