// SPDX-License-Identifier: GPL-3.0-or-later
// Firmware images of any content and length. Run with -max_len 17000 so that
// inputs reach the split layout's version at offset 16388.
#include <cstdint>
#include <string>

#include "wire/FirmwareImage.h"

namespace {
bool AllText(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x79) return false;
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto info = corvane::ReadFirmwareImageInfo(data, size);
  if (info.text.size() > 49) __builtin_trap();  // the field holds 49 characters
  if (!info.layout) __builtin_trap();           // bytes in memory are always read
  switch (*info.layout) {
    case corvane::FirmwareLayout::SplitLayout:
      // Only a file that holds both fields can match it.
      if (size < 16393 || info.text.size() != 34 || !AllText(info.text)) __builtin_trap();
      if (info.text.compare(0, 20, reinterpret_cast<const char*>(data) + 39, 20) != 0) __builtin_trap();
      if (info.text.compare(29, 5, reinterpret_cast<const char*>(data) + 16388, 5) != 0) __builtin_trap();
      break;
    case corvane::FirmwareLayout::HeaderLayout:
      if (size < 31 || info.text.rfind("Product: ", 0) != 0 || !AllText(info.text)) __builtin_trap();
      break;
    case corvane::FirmwareLayout::Unrecognised:
      if (info.text != corvane::kNotUpgradeFile) __builtin_trap();
      break;
  }
  return 0;
}
