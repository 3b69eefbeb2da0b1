// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/AddressTyping.h"

#include <algorithm>

namespace corvane {

// Edits four octet texts one key at a time, each kept blank or at most 255. Key builds the text a
// digit would give and stores it only if OctetTextFits accepts it, so a refused digit changes
// nothing. The selection lies between caret and anchor, in either order.
bool OctetTextFits(std::string_view text) {
  if (text.size() > 3) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return v <= 255;
}

void AddressTyping::EnterOctet(int i) {
  box = std::clamp(i, 0, 3);
  anchor = 0;
  caret = int(octets[std::size_t(box)].size());
  movedOn = false;
}

bool AddressTyping::Key(char key) {
  std::string& text = octets[std::size_t(box)];
  const int lo = std::min(caret, anchor), hi = std::max(caret, anchor);
  if (key >= '0' && key <= '9') {
    const std::string next = text.substr(0, std::size_t(lo)) + key + text.substr(std::size_t(hi));
    if (!OctetTextFits(next)) return false;
    text = next;
    caret = anchor = lo + 1;
    movedOn = false;
    // Only a digit typed at the end moves on: "19" then 2 does, but 1 typed before "12" gives
    // "112" with the caret at 1 and stays.
    if (text.size() == 3 && caret == 3 && box < 3) {
      EnterOctet(box + 1);
      // Set after EnterOctet, which clears it.
      movedOn = true;
    }
    return true;
  }
  if (key == '.' || key == ' ') {
    if (movedOn) {  // the user typed it for the move that already happened
      movedOn = false;
      return true;
    }
    if (box == 3) return false;
    EnterOctet(box + 1);
    return true;
  }
  if (key == '\b') {
    movedOn = false;
    if (hi > lo) {
      text.erase(std::size_t(lo), std::size_t(hi - lo));
      caret = anchor = lo;
    } else if (caret > 0) {
      text.erase(std::size_t(caret - 1), 1);
      caret = anchor = caret - 1;
    } else if (box > 0) {
      // Crossing into the octet before deletes nothing; the next Backspace does.
      --box;
      caret = anchor = int(octets[std::size_t(box)].size());
    } else {
      return false;
    }
    return true;
  }
  return false;
}

}  // namespace corvane
