// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/QtControls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>

#include "gui/IpAddressEdit.h"
#include "gui/QtText.h"

namespace corvane {

QtButton::QtButton(int id, ControlKind kind, QAbstractButton* b) : QtControl(id, kind, b), b_(b) {}
std::string QtButton::Text() const { return ToBytes(b_->text()); }
void QtButton::SetText(const std::string& t) { b_->setText(FromBytes(t)); }
bool QtButton::IsChecked() const { return b_->isChecked(); }
void QtButton::SetChecked(bool on) { b_->setChecked(on); }

QtLabel::QtLabel(int id, QLabel* l) : QtControl(id, ControlKind::Static, l), l_(l) {}
std::string QtLabel::Text() const { return ToBytes(l_->text()); }
void QtLabel::SetText(const std::string& t) { l_->setText(FromBytes(t)); }

QtGroup::QtGroup(int id, QGroupBox* g) : QtControl(id, ControlKind::GroupBox, g), g_(g) {}
std::string QtGroup::Text() const { return ToBytes(g_->title()); }
void QtGroup::SetText(const std::string& t) { g_->setTitle(FromBytes(t)); }

QtCombo::QtCombo(int id, QComboBox* c) : QtControl(id, ControlKind::ComboList, c), c_(c) {}
std::string QtCombo::Text() const { return ToBytes(c_->currentText()); }

void QtCombo::ResetContent() {
  // The blocker lasts until the end of the method, so slots connected to the combo box don't hear
  // of a change the program makes.
  QSignalBlocker block(c_);
  c_->clear();
}

int QtCombo::AddString(const std::string& s) {
  QSignalBlocker block(c_);
  c_->addItem(FromBytes(s));
  // Qt makes the first item added to an empty list current by itself; later items leave the
  // selection alone.
  if (c_->count() == 1) c_->setCurrentIndex(-1);  // nothing picked until told
  return c_->count() - 1;
}

int QtCombo::Count() const { return c_->count(); }
std::string QtCombo::ItemString(int i) const { return ToBytes(c_->itemText(i)); }
int QtCombo::CurSel() const { return c_->currentIndex(); }

void QtCombo::SetCurSel(int i) {
  QSignalBlocker block(c_);
  c_->setCurrentIndex(i);
}

QtAddress::QtAddress(int id, IpAddressEdit* a) : QtControl(id, ControlKind::IPAddress, a), a_(a) {}

std::string QtAddress::Text() const {
  std::string s;
  // Gives the boxes as they stand, without clamping: 10, blank, 0 and 1 read "10..0.1", and four
  // blanks read "...".
  for (int i = 0; i < 4; ++i) s += (i ? "." : "") + ToBytes(a_->octet(i)->text());
  return s;
}

int QtAddress::GetAddress(std::array<std::uint8_t, 4>& out) const { return a_->address(out); }
void QtAddress::SetAddress(const std::array<std::uint8_t, 4>& a) { a_->setAddress(a); }
void QtAddress::ClearAddress() { a_->clear(); }

QtProgress::QtProgress(int id, QProgressBar* p) : QtControl(id, ControlKind::Progress, p), p_(p) {}
// lo_ and hi_ keep the range as it was asked for, because the widget gets a different one when it
// is empty. SetRange(0, 0) puts 0 to 1 on the bar, and SetPos can still tell from lo_ and hi_ that
// nothing may be filled.
void QtProgress::SetRange(int lo, int hi) {
  lo_ = lo;
  hi_ = hi;
  if (hi > lo) {
    p_->setRange(lo, hi);
  } else {
    p_->setRange(lo, lo + 1);
    p_->setValue(lo);
  }
}

void QtProgress::SetPos(int pos) {
  // An empty range stays an empty bar; otherwise one past the end is full.
  p_->setValue(hi_ > lo_ ? std::clamp(pos, lo_, hi_) : lo_);
}

// Reads back the clamped value: with a range of 0 to 10, SetPos(11) makes this 10.
int QtProgress::Pos() const { return p_->value(); }

}  // namespace corvane
