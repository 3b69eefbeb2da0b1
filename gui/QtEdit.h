// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line text field. Typing goes through TextInputRule; the program's own
// texts are shown whole, whatever the input limit.
#include "gui/QtControls.h"

class QLineEdit;

namespace corvane {

class TextInputRule;

class QtEdit : public QtControl {
 public:
  QtEdit(int id, ControlKind kind, QLineEdit* e);
  std::string Text() const override;
  void SetText(const std::string& t) override;
  // Latin-1 makes one character one byte, so the limit counts bytes.
  void SetLimitText(int bytes) override;

 private:
  QLineEdit* e_;
  TextInputRule* rule_;
};

// The kind a template's QLineEdit stands for: its echo mode, read-only flag,
// or the dynamic property "input" ("upper" or "digits") set in the .ui.
ControlKind EditKind(const QLineEdit* e);

}  // namespace corvane
