// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/SampleImage.h"

#include <algorithm>

namespace corvane::sim {

namespace {
constexpr std::size_t kProductAt = 14, kProductLen = 16, kVersionAt = 30, kHeader = 48;

// The reader's text bytes: space to "y" (0x20 to 0x79).
bool ImageText(const std::string& what, const std::string& text, std::size_t most, std::string& error) {
  if (text.empty() || text.size() > most) {
    error = "the " + what + " takes 1 to " + std::to_string(most) + " characters";
    return false;
  }
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x79) {
      error = "the " + what + " takes the characters from space to \"y\" of ASCII (no \"z\", \"{\", \"|\", \"}\", \"~\")";
      return false;
    }
  return true;
}
}  // namespace

std::optional<std::vector<std::uint8_t>> SampleImage(const std::string& product, const std::string& version,
                                                     std::size_t size, std::string& error) {
  // The version's NUL must fall inside the header.
  if (!ImageText("product", product, kProductLen, error) ||
      !ImageText("version", version, kHeader - kVersionAt - 1, error))
    return std::nullopt;
  if (size < kHeader || size > kSampleImageMostSize) {
    error = "the size is " + std::to_string(kHeader) + " to " + std::to_string(kSampleImageMostSize) + " bytes";
    return std::nullopt;
  }
  std::vector<std::uint8_t> image(size);
  // Filling that a transfer cannot get right by chance (xorshift32).
  std::uint32_t x = 0x2545F491u;
  for (std::size_t i = kHeader; i < size; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    image[i] = std::uint8_t(x);
  }
  const std::string mark = "CORVANE SAMPLE";  // bytes 0 to 13: the reader skips them
  std::copy(mark.begin(), mark.end(), image.begin());
  // Bytes 14 to 47 are the texts and zeros: the product's end when it is
  // short, the version's NUL, and a zero among bytes 39 to 58, so that the
  // image is never read as the other layout (a 20-character name there).
  std::copy(product.begin(), product.end(), image.begin() + kProductAt);
  std::copy(version.begin(), version.end(), image.begin() + kVersionAt);
  return image;
}

}  // namespace corvane::sim
