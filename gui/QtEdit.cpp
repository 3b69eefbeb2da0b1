// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtEdit.h"

#include <QLineEdit>
#include <limits>

#include "gui/QtText.h"
#include "gui/TextInputRule.h"

namespace corvane {

namespace {
constexpr int kQtDefaultMaxLength = 32767;

TextInputRule::Filter FilterOf(ControlKind kind) {
  if (kind == ControlKind::UpperEdit) return TextInputRule::Filter::UpperCase;
  if (kind == ControlKind::DigitsEdit) return TextInputRule::Filter::Digits;
  return TextInputRule::Filter::Any;
}
}  // namespace

QtEdit::QtEdit(int id, ControlKind kind, QLineEdit* e)
    : QtControl(id, kind, e), e_(e), rule_(new TextInputRule(e, FilterOf(kind))) {
  // The widget's own limit would cut what the program sets (Qt's default is
  // 32767): the rule holds the limit instead, the template's one included.
  if (e_->maxLength() < kQtDefaultMaxLength) SetLimitText(e_->maxLength());
  // The template's limit has to be read before this line overwrites it. A maximum of 20 becomes a
  // rule limit of 20; an untouched default leaves limit_ at 0.
  e_->setMaxLength(std::numeric_limits<int>::max());
  e_->setValidator(rule_);
}

std::string QtEdit::Text() const { return ToBytes(e_->text()); }

void QtEdit::SetText(const std::string& t) {
  const QString text = FromBytes(t);
  // The rule is told first, so it already knows the text when the field receives it.
  rule_->ProgramSets(text);
  e_->setText(text);
}

void QtEdit::SetLimitText(int bytes) {
  limit_ = bytes;
  rule_->SetLimit(bytes);
}

// The first match wins: a read-only password field counts as PasswordEdit, and "input" matters
// only for fields that are neither.
ControlKind EditKind(const QLineEdit* e) {
  if (e->echoMode() == QLineEdit::Password) return ControlKind::PasswordEdit;
  if (e->isReadOnly()) return ControlKind::ReadOnlyEdit;
  const QString input = e->property("input").toString();
  if (input == QLatin1String("upper")) return ControlKind::UpperEdit;
  if (input == QLatin1String("digits")) return ControlKind::DigitsEdit;
  return ControlKind::Edit;
}

}  // namespace corvane
