// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Typing into an IPv4 address field of four octet boxes, as users know it
// from the classic IP address control. Three digits complete an octet and
// the caret moves on by itself, the next octet selected; a "." (or space)
// typed right after such a move was meant for it and is ignored, anywhere
// else it moves on too. A digit replaces what is selected; one that would
// make the octet more than 255 is refused. Backspace at an octet's start goes
// back to the end of the octet before. Both backends type through these
// rules: the Qt field hands each key press to them, the headless field a
// scripted user's keys, so the two cannot drift apart.
#include <array>
#include <string>
#include <string_view>

namespace corvane {

// Whether an octet may hold this text: blank, or one to three digits of at
// most 255.
bool OctetTextFits(std::string_view text);

struct AddressTyping {
  std::array<std::string, 4> octets;
  int box = 0;           // the octet with the caret
  int caret = 0;         // the caret's place in that octet's text
  int anchor = 0;        // the selection's other end (the caret's own place: none)
  bool movedOn = false;  // the caret has just moved on by itself

  // The caret goes into octet i with its whole text selected (tabbing in, a
  // "." that moves on, the move after three digits).
  void EnterOctet(int i);
  // One key: a digit, '.', ' ' or '\b' (Backspace). False when the key is
  // refused and nothing changed.
  bool Key(char key);
};

}  // namespace corvane
