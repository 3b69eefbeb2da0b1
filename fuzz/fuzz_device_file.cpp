// SPDX-License-Identifier: GPL-3.0-or-later
// A device file as any bytes: whatever is read is written again and read
// back as the same file (control bytes are written escaped, so the second
// writing is the first).
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/DeviceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto entries = corvane::ParseDeviceFile(std::string_view(reinterpret_cast<const char*>(data), size), error);
  if (!entries) return 0;
  const std::string written = corvane::FormatDeviceFile(*entries);
  const auto again = corvane::ParseDeviceFile(written, error);
  if (!again || again->size() != entries->size() || corvane::FormatDeviceFile(*again) != written) __builtin_trap();
  return 0;
}
