// Corvane.ini as any bytes.
#include <cstdint>
#include <string_view>

#include "app/TransferFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  corvane::TransferFiles f;
  corvane::ParseTransferFiles(std::string_view(reinterpret_cast<const char*>(data), size), f);
  return 0;
}
