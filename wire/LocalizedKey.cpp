// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/LocalizedKey.h"

namespace corvane {

Md5Digest PasswordToKey(std::string_view password) {
  Md5 md5;
  if (password.empty()) return md5.Final();  // no bytes to repeat
  std::uint8_t block[64];
  std::size_t index = 0;
  for (int i = 0; i < 16384; ++i) {
    // index runs on across blocks: with a 5-byte password the second block starts at byte 4.
    for (auto& b : block) b = std::uint8_t(password[index++ % password.size()]);
    md5.Update(block, sizeof block);
  }
  return md5.Final();
}

Md5Digest passwordToLocalizedKey(std::string_view password, std::string_view engineId) {
  const Md5Digest ku = PasswordToKey(password);
  Md5 md5;
  md5.Update(ku.data(), ku.size());
  md5.Update(engineId.data(), engineId.size());
  md5.Update(ku.data(), ku.size());
  return md5.Final();
}

}  // namespace corvane
