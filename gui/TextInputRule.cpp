// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/TextInputRule.h"

#include <QLineEdit>
#include <algorithm>

namespace corvane {

TextInputRule::TextInputRule(QLineEdit* field, Filter filter)
    : QValidator(field), filter_(filter), before_(field->text()) {
  connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) {
    // Some paths set the text without asking the validator (an accessibility
    // client's text insertion): what the rule refuses is taken back here.
    QString checked = text;
    int pos = 0;
    if (validate(checked, pos) == Invalid) {
      field->setText(before_);
      return;
    }
    before_ = checked;
    if (checked != text) field->setText(checked);
  });
}

QValidator::State TextInputRule::validate(QString& input, int&) const {
  // What the edit added: what lies between the text's unchanged start and end.
  const qsizetype shorter = std::min(input.size(), before_.size());
  qsizetype head = 0;
  while (head < shorter && input[head] == before_[head]) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && input[input.size() - 1 - tail] == before_[before_.size() - 1 - tail]) ++tail;
  for (qsizetype i = head; i < input.size() - tail; ++i) {
    const QChar c = input[i];
    if (c.unicode() > 0xff || c == QLatin1Char('\t')) return Invalid;
    if (filter_ == Filter::Digits && !c.isDigit()) return Invalid;
    if (filter_ == Filter::UpperCase) {
      // Only where the capital is Latin-1 too ('y' with diaeresis stays).
      const char32_t upper = QChar::toUpper(char32_t(c.unicode()));
      if (upper <= 0xff) input[i] = QChar(upper);
    }
  }
  // An edit that would outgrow the limit is refused whole, a paste too.
  if (limit_ > 0 && input.size() > limit_ && input.size() > before_.size()) return Invalid;
  return Acceptable;
}

}  // namespace corvane
