// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/IpAddressEdit.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace {

using corvane::OctetTextFits;

std::string Latin1(const QString& s) {
  const QByteArray b = s.toLatin1();
  return std::string(b.constData(), std::size_t(b.size()));
}

// A paste or an input method's text: only what the octet can hold.
class OctetValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Never Intermediate, so the field refuses an edit at once instead of holding text that does not
  // fit.
  State validate(QString& input, int&) const override {
    return OctetTextFits(Latin1(input)) ? Acceptable : Invalid;
  }
};

}  // namespace

// Typed characters go through eventFilter, which works out the new state of all four octets and
// applies it; pasted text meets the validator, and text set by code the textChanged handler.
IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 4; ++i) {
    if (i) row->addWidget(new QLabel(QStringLiteral("."), this));
    auto* e = new QLineEdit(this);
    e->setValidator(new OctetValidator(e));
    e->setMaxLength(3);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    e->installEventFilter(this);
    octets_[i] = e;
    row->addWidget(e);
    // An accessibility client sets the text without asking the validator:
    // what the octet cannot hold is taken back.
    connect(e, &QLineEdit::textChanged, this, [this, i, e](const QString& t) {
      if (OctetTextFits(Latin1(t))) {
        accepted_[i] = t;
        return;
      }
      // This emits textChanged again, but with text that has already passed the check, so the
      // nesting ends there.
      e->setText(accepted_[i]);
    });
  }
  row->addStretch(1);
  setFocusProxy(octets_[0]);
}

int IpAddressEdit::address(std::array<std::uint8_t, 4>& out) const {
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const QString t = octets_[i]->text();
    out[i] = t.isEmpty() ? 0 : std::uint8_t(t.toInt());
    filled += t.isEmpty() ? 0 : 1;
  }
  return filled;
}

void IpAddressEdit::setAddress(const std::array<std::uint8_t, 4>& a) {
  for (int i = 0; i < 4; ++i) octets_[i]->setText(QString::number(a[i]));
  movedOn_ = false;
  if ((a[0] | a[1] | a[2] | a[3]) == 0) octets_[0]->selectAll();
}

void IpAddressEdit::clear() {
  for (auto* e : octets_) e->clear();
  movedOn_ = false;
}

void IpAddressEdit::nameOctets(const QString& name) {
  for (int i = 0; i < 4; ++i) octets_[i]->setAccessibleName(QStringLiteral("%1 octet %2").arg(name).arg(i + 1));
}

int IpAddressEdit::indexOf(QObject* watched) const {
  for (int i = 0; i < 4; ++i)
    if (watched == octets_[i]) return i;
  return -1;
}

corvane::AddressTyping IpAddressEdit::state(int box) const {
  corvane::AddressTyping s;
  for (int i = 0; i < 4; ++i) s.octets[std::size_t(i)] = Latin1(octets_[i]->text());
  const QLineEdit* e = octets_[box];
  s.box = box;
  s.caret = e->cursorPosition();
  s.anchor = s.caret;
  // The caret sits at one end of the selection and the anchor is the other: with "192" selected
  // and the caret at 0, the anchor is 3.
  if (e->hasSelectedText()) s.anchor = s.caret == e->selectionStart() ? e->selectionEnd() : e->selectionStart();
  s.movedOn = movedOn_;
  return s;
}

// Texts go first and the caret last, because setText moves the cursor and drops the selection.
void IpAddressEdit::apply(const corvane::AddressTyping& s) {
  for (int i = 0; i < 4; ++i) {
    const QString t = QString::fromLatin1(s.octets[std::size_t(i)]);
    if (octets_[i]->text() != t) octets_[i]->setText(t);
  }
  QLineEdit* e = octets_[s.box];
  if (!e->hasFocus()) {
    // Tells the FocusIn case that this move comes from typing, not from the user choosing another
    // octet.
    moving_ = true;
    e->setFocus(Qt::OtherFocusReason);
    moving_ = false;
  }
  // The length is negative when the caret is left of the anchor: anchor 3 and caret 0 select
  // backwards and leave the cursor at 0.
  if (s.anchor != s.caret) e->setSelection(s.anchor, s.caret - s.anchor);
  else e->setCursorPosition(s.caret);
  movedOn_ = s.movedOn;
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int box = indexOf(watched);
  if (box < 0) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      const bool plain = (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == 0;
      const QString text = key->text();
      const QChar ch = text.size() == 1 ? text[0] : QChar();
      char c = 0;
      // isDigit also accepts digits of other scripts; the 0x80 limit keeps them out of the cast to
      // char.
      if (key->key() == Qt::Key_Backspace && plain) c = '\b';
      else if (plain && ch.unicode() < 0x80 && (ch.isDigit() || ch == QLatin1Char('.') || ch == QLatin1Char(' ')))
        c = char(ch.unicode());
      if (c) {
        corvane::AddressTyping s = state(box);
        if (s.Key(c)) apply(s);
        // The key is consumed even when Key returns false, or the line edit would insert the
        // character itself.
        return true;
      }
      // Any other character is no part of an address; the other keys
      // (arrows, Delete, Tab, shortcuts) work as in any field.
      if (plain && !text.isEmpty() && text[0].isPrint()) return true;
      // A key left to the line edit may move the caret or change the text, so the state carried
      // over from the last typed key no longer holds.
      movedOn_ = false;
      break;
    }
    case QEvent::FocusIn:
      if (!moving_) movedOn_ = false;
      break;
    case QEvent::MouseButtonPress:
      movedOn_ = false;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
