// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What typing may put into a one-line text field. Every character typed must
// be Latin-1, so what is typed is what is sent; a tab never enters (it would
// shift every later field on the wire). The input limit binds typing only: a
// longer text that the program put there stays whole, and typing may shorten
// it but never lengthen it (QLineEdit::setMaxLength would cut it instead).
// Pastes, input methods and accessibility clients pass through the same rule.
// Only what an edit adds is checked: the program's own text is never refused.
#include <QString>
#include <QValidator>

class QLineEdit;

namespace corvane {

class TextInputRule : public QValidator {
 public:
  enum class Filter { Any, UpperCase, Digits };

  TextInputRule(QLineEdit* field, Filter filter);
  void SetLimit(int chars) { limit_ = chars; }  // 0: none
  // Call before the program sets the field's text: that text is taken as is.
  void ProgramSets(const QString& text) { before_ = text; }
  State validate(QString& input, int& pos) const override;

 private:
  Filter filter_;
  int limit_ = 0;
  QString before_;  // the field's text before the edit being checked
};

}  // namespace corvane
