// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TransferFiles.h"

#include "platform/Files.h"

namespace corvane {

bool PathFitsSettingsFile(const std::string& path) { return path.find_first_of("\r\n") == std::string::npos; }

std::string SettingsFilePath(const std::string& settingsDirectory) {
  // Anything but an absolute path is an unknown directory: "" + "/Corvane.ini" would be the root's.
  if (settingsDirectory.empty() || settingsDirectory.front() != '/') return std::string();
  // A directory that ends in the separator, such as "/" itself, gets no second one: "/" gives
  // "/Corvane.ini".
  if (settingsDirectory.back() == '/') return settingsDirectory + kSettingsFileName;
  return settingsDirectory + "/" + kSettingsFileName;
}

void ParseTransferFiles(std::string_view content, TransferFiles& files) {
  // The record is emptied first, so a file with fewer than four lines leaves no value from an
  // earlier load.
  files = TransferFiles{};
  // The order of these pointers is the line order of the file. SaveTransferFiles writes in the
  // same order, and the two must change together.
  std::string* fields[] = {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName};
  for (std::string* field : fields) {
    if (content.empty()) return;  // no line left: this field and the later ones stay empty
    const auto lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    // Without a line feed the rest of the content is the last line, and the emptied view ends the
    // loop on its next turn.
    content = lf == std::string_view::npos ? std::string_view() : content.substr(lf + 1);
    // A carriage return goes only as half of a CR LF pair: "a\r\n" gives "a", while "a\r" at the
    // very end keeps its last byte.
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) line.remove_suffix(1);
    *field = std::string(line);
  }
}

bool LoadTransferFiles(const std::string& settingsDirectory, TransferFiles& files) {
  files = TransferFiles{};
  const std::string path = SettingsFilePath(settingsDirectory);
  if (path.empty()) return false;
  const auto content = ReadRegularFile(path, kSettingsFileMaxBytes);
  if (!content) return false;
  ParseTransferFiles(*content, files);
  return true;
}

void SaveTransferFiles(const std::string& settingsDirectory, const TransferFiles& files) {
  const std::string path = SettingsFilePath(settingsDirectory);
  if (path.empty()) return;
  std::string content;
  for (const std::string* f : {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName}) {
    // Returning here, before anything is written, leaves the file of an earlier save as it was.
    if (!PathFitsSettingsFile(*f)) return;  // it would shift every later line on reload
    content += *f;
    content += "\r\n";
  }
  SaveFileSafely(path, content);
}

}  // namespace corvane
