// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a check refuses, as the window tells it: the message, the title and
// icon of its box, and the entry it concerns (where the window puts the
// focus back). The command line prints the same message; nothing compares it.
#include <string>
#include <variant>

namespace corvane {

enum class NoticeIcon { None, Warning, Information };

struct Refusal {
  std::string text;
  std::string title;
  NoticeIcon icon = NoticeIcon::None;
  std::string entry;  // a form's entry (a configuration field name), or empty

  bool operator==(const Refusal&) const = default;
};

// A checked value, or why it was refused.
template <typename T>
using Checked = std::variant<T, Refusal>;

}  // namespace corvane
