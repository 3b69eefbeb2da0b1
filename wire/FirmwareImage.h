// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a firmware image says of itself: product name and version, read from
// one of two layouts, for the "File Information:" field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

enum class FirmwareLayout { SplitLayout, HeaderLayout, Unrecognised };

struct FirmwareImageInfo {
  std::optional<FirmwareLayout> layout;  // none: the file was not read
  std::string text;
  // What the image says it is and which version it brings, spaces at the
  // ends dropped; empty for an unrecognised image.
  std::string product, version;
};

inline constexpr const char* kNotUpgradeFile = "This is not a correct upgrade file!!!";

FirmwareImageInfo ReadFirmwareImageInfo(const std::string& path);
// The same reading over bytes in memory (the file's first bytes and the five
// at offset 16388, whichever exist).
FirmwareImageInfo ReadFirmwareImageInfo(const std::uint8_t* data, std::size_t size);

// An image that names its product and version in a layout it is read from.
inline bool IsCorrectUpgradeImage(const FirmwareImageInfo& info) {
  return info.layout && *info.layout != FirmwareLayout::Unrecognised && !info.product.empty() && !info.version.empty();
}

// Whether the dialogs read a file of this name at all: ".bin" anywhere in it.
inline bool QualifiesAsFirmwareName(const std::string& name) { return name.find(".bin") != std::string::npos; }

}  // namespace corvane
