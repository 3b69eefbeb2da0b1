// SPDX-License-Identifier: GPL-3.0-or-later
// A device file as any bytes: whatever is read is written again and read
// back as the same file (control bytes are written escaped, so the second
// writing is the first). Read as the command line reads one (cards named by
// their MAC) and as a plan, a card named by its MAC always has one.
#include <cstdint>
#include <string>
#include <string_view>

#include "devices/DeviceFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  corvane::DeviceFileRules byMac, plan;
  byMac.cardsByMac = true;
  plan.plan = true;
  plan.fields = {"ipAddress", "hostName", "date"};
  for (const auto* rules : {&byMac, &plan})
    if (const auto read = corvane::ParseDeviceFile(text, *rules, error))
      for (const auto& e : *read)
        if (e.address == corvane::IPv4Bytes{} && !corvane::MacKey(e.mac)) __builtin_trap();
  const auto entries = corvane::ParseDeviceFile(text, error);
  if (!entries) return 0;
  const std::string written = corvane::FormatDeviceFile(*entries);
  const auto again = corvane::ParseDeviceFile(written, error);
  if (!again || again->size() != entries->size() || corvane::FormatDeviceFile(*again) != written) __builtin_trap();
  return 0;
}
