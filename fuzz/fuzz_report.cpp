// SPDX-License-Identifier: GPL-3.0-or-later
// A fleet report as any bytes, read as JSON and as CSV: whatever is read is
// written again and read back as the same report.
#include <cstdint>
#include <string>
#include <string_view>

#include "fleet/Report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace corvane;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (ReportFormat format : {ReportFormat::Json, ReportFormat::Csv}) {
    std::string error;
    const auto cards = ParseReport(bytes, format, error);
    if (!cards) continue;
    const std::string written = FormatReport(*cards, format);
    const auto again = ParseReport(written, format, error);
    if (!again || FormatReport(*again, format) != written) __builtin_trap();
  }
  return 0;
}
