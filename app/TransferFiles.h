// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The firmware and configuration files last chosen for transfer, kept across
// runs in Corvane.ini (four lines, CR LF) in the directory that was current at
// start-up. Paths are kept whole: a path cut short would name another file.
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

struct TransferFiles {
  std::string firmwarePath;
  std::string firmwareName;
  std::string configPath;
  std::string configName;
};

inline constexpr const char* kSettingsFileName = "Corvane.ini";

// Four lines of the longest path the system opens (PATH_MAX with its NUL,
// less the NUL, plus CR LF): more is never read.
inline constexpr std::size_t kSettingsFileMaxBytes = 4 * (4096 + 1);

// The file dialogs refuse a path that Corvane.ini could not keep on one line.
inline constexpr const char* kPathBreaksSettingsFile =
    "The path of this file holds a line break, which Corvane.ini cannot keep.\n"
    "Rename the file or its folder, or choose another file.";
bool PathFitsSettingsFile(const std::string& path);

// Empty when the settings directory is unknown (not an absolute path, for
// instance because the start directory had been deleted).
std::string SettingsFilePath(const std::string& settingsDirectory);
// Empties the record, then fills it from the file; false when it cannot be
// opened or is not a regular file.
bool LoadTransferFiles(const std::string& settingsDirectory, TransferFiles& files);
// Writes the record; a file that cannot be written is skipped silently.
void SaveTransferFiles(const std::string& settingsDirectory, const TransferFiles& files);
// The parser behind LoadTransferFiles, for any bytes.
void ParseTransferFiles(std::string_view content, TransferFiles& files);

}  // namespace corvane
