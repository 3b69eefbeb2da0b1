// Corvane.ini as any bytes, and a record saved then loaded again: what is
// saved comes back whole (paths are never cut).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/TransferFiles.h"

namespace {
char directory[] = "/tmp/corvane-fuzz-ini-XXXXXX";

const char* Directory() {
  static const bool made = [] {
    if (!::mkdtemp(directory)) __builtin_trap();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(directory, ec);
    });
    return true;
  }();
  (void)made;
  return directory;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvane::TransferFiles parsed;
  corvane::ParseTransferFiles(bytes, parsed);

  // The same bytes as the four fields of a record, split at NUL. A field with
  // CR or LF cannot be kept in a file of lines and is never chosen.
  corvane::TransferFiles saved;
  std::string* fields[] = {&saved.firmwarePath, &saved.firmwareName, &saved.configPath, &saved.configName};
  std::size_t at = 0;
  for (std::string* f : fields) {
    const auto nul = bytes.find('\0', at);
    *f = std::string(bytes.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
    if (f->find_first_of("\r\n") != std::string::npos) return 0;
    at = nul == std::string_view::npos ? bytes.size() : nul + 1;
  }
  corvane::SaveTransferFiles(Directory(), saved);
  corvane::TransferFiles loaded;
  if (!corvane::LoadTransferFiles(Directory(), loaded)) __builtin_trap();
  if (loaded.firmwarePath != saved.firmwarePath || loaded.firmwareName != saved.firmwareName ||
      loaded.configPath != saved.configPath || loaded.configName != saved.configName)
    __builtin_trap();
  return 0;
}
