// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsim/SimText.h"

#include "devices/Csv.h"

namespace corvane::sim {

// Converts text between the cards' single-byte Latin-1 and the UTF-8 of JSON, one function for
// each direction.
std::string LogText(const std::string& bytes) { return Latin1ToUtf8(bytes); }

std::string WireText(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
      // "é" is C3 A9: (3 << 6) | 0x29 = 0xE9, one wire byte.
      const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
      out += cp < 0x100 ? char(cp) : '?';
    } else {
      // One '?' stands for the whole character, so its continuation bytes are skipped.
      out += '?';
      while (i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

}  // namespace corvane::sim
