// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/IpAddressEdit.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

IpAddressEdit::IpAddressEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (int i = 0; i < 4; ++i) {
    if (i) row->addWidget(new QLabel(QStringLiteral("."), this));
    auto* e = new QLineEdit(this);
    e->setValidator(new QIntValidator(0, 255, e));
    e->setMaxLength(3);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    e->installEventFilter(this);
    octets_[i] = e;
    row->addWidget(e);
    connect(e, &QLineEdit::textEdited, this, [this, i](const QString& t) {
      // Three digits complete an octet: go on to the next box.
      if (t.size() == 3 && i < 3) octets_[i + 1]->setFocus(), octets_[i + 1]->selectAll();
    });
  }
  row->addStretch(1);
  setFocusProxy(octets_[0]);
}

int IpAddressEdit::address(std::array<std::uint8_t, 4>& out) const {
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const QString t = octets_[i]->text().trimmed();
    out[i] = t.isEmpty() ? 0 : std::uint8_t(qBound(0, t.toInt(), 255));
    filled += t.isEmpty() ? 0 : 1;
  }
  return filled;
}

void IpAddressEdit::setAddress(const std::array<std::uint8_t, 4>& a) {
  for (int i = 0; i < 4; ++i) octets_[i]->setText(QString::number(a[i]));
}

void IpAddressEdit::clear() {
  for (auto* e : octets_) e->clear();
}

void IpAddressEdit::nameOctets(const QString& name) {
  for (int i = 0; i < 4; ++i) octets_[i]->setAccessibleName(QStringLiteral("%1 octet %2").arg(name).arg(i + 1));
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    for (int i = 0; i < 3; ++i) {
      if (watched == octets_[i] && (key->key() == Qt::Key_Period || key->key() == Qt::Key_Space)) {
        octets_[i + 1]->setFocus();
        octets_[i + 1]->selectAll();
        return true;
      }
    }
    for (int i = 1; i < 4; ++i) {
      if (watched == octets_[i] && key->key() == Qt::Key_Backspace && octets_[i]->cursorPosition() == 0) {
        octets_[i - 1]->setFocus();
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}
