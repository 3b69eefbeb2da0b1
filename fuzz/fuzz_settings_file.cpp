// SPDX-License-Identifier: GPL-3.0-or-later
// Corvane.ini as any bytes, through its parser alone (no file is written or
// read: a write and sync per input ran a few hundred inputs a second).
//
// Whatever the bytes, each field is one line: it holds no line feed, and the
// four fields are never longer than the bytes they came from. A record that
// the program saves (the same bytes as four fields split at NUL; a field with
// CR or LF is never chosen) comes back whole from the four CR LF lines that
// SaveTransferFiles writes.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/TransferFiles.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// Corvane.ini as SaveTransferFiles writes it: each field, then CR LF.
std::string Written(const corvane::TransferFiles& f) {
  std::string content;
  for (const std::string* field : {&f.firmwarePath, &f.firmwareName, &f.configPath, &f.configName}) {
    content += *field;
    content += "\r\n";
  }
  return content;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  corvane::TransferFiles parsed;
  corvane::ParseTransferFiles(bytes, parsed);
  std::size_t total = 0;
  for (const std::string* f : {&parsed.firmwarePath, &parsed.firmwareName, &parsed.configPath, &parsed.configName}) {
    Check(f->find('\n') == std::string::npos);
    total += f->size();
  }
  Check(total <= size);

  corvane::TransferFiles saved;
  std::string* fields[] = {&saved.firmwarePath, &saved.firmwareName, &saved.configPath, &saved.configName};
  std::size_t at = 0;
  for (std::string* f : fields) {
    const auto nul = bytes.find('\0', at);
    *f = std::string(bytes.substr(at, nul == std::string_view::npos ? std::string_view::npos : nul - at));
    if (!corvane::PathFitsSettingsFile(*f)) return 0;
    at = nul == std::string_view::npos ? bytes.size() : nul + 1;
  }
  corvane::TransferFiles loaded;
  corvane::ParseTransferFiles(Written(saved), loaded);
  Check(loaded.firmwarePath == saved.firmwarePath && loaded.firmwareName == saved.firmwareName &&
        loaded.configPath == saved.configPath && loaded.configName == saved.configName);
  return 0;
}
