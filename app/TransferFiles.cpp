#include "app/TransferFiles.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace corvane {

std::string SettingsFilePath(const std::string& settingsDirectory) {
  if (!settingsDirectory.empty() && settingsDirectory.back() == '/') return settingsDirectory + kSettingsFileName;
  return settingsDirectory + "/" + kSettingsFileName;
}

void ParseTransferFiles(std::string_view content, TransferFiles& files) {
  files = TransferFiles{};
  std::string* fields[] = {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName};
  for (std::string* field : fields) {
    if (content.empty()) return;  // no line left: this field and the later ones stay empty
    const auto lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    content = lf == std::string_view::npos ? std::string_view() : content.substr(lf + 1);
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) line.remove_suffix(1);
    *field = std::string(line);
  }
}

bool LoadTransferFiles(const std::string& settingsDirectory, TransferFiles& files) {
  files = TransferFiles{};
  std::ifstream in(SettingsFilePath(settingsDirectory), std::ios::binary);
  if (!in) return false;
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ParseTransferFiles(content, files);
  return true;
}

void SaveTransferFiles(const std::string& settingsDirectory, const TransferFiles& files) {
  // Written beside and renamed over, so a failed write never leaves half a file.
  const std::string path = SettingsFilePath(settingsDirectory);
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return;
    for (const std::string* f : {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName})
      out << *f << "\r\n";
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      return;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
}

}  // namespace corvane
