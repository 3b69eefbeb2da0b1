// Firmware images of any content and length.
#include <cstdint>

#include "upgrade/FirmwareImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = corvane::ReadFirmwareImageInfo(data, size);
  if (info.text.size() > 49) __builtin_trap();  // the field holds 49 characters
  return 0;
}
