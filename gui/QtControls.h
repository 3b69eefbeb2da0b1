// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controls of the window layer over Qt widgets: each adapter answers the
// IControl calls for one kind of widget. The text field and the list view
// have files of their own (QtEdit.h, QtList.h).
#include <QWidget>

#include "window/Control.h"

class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class IpAddressEdit;

namespace corvane {

class QtControl : public IControl {
 public:
  QtControl(int id, ControlKind kind, QWidget* w) : id_(id), kind_(kind), w_(w) {}
  int Id() const override { return id_; }
  ControlKind Kind() const override { return kind_; }
  std::string Text() const override { return {}; }
  void SetText(const std::string&) override {}
  bool IsEnabled() const override { return w_->isEnabled(); }
  void Enable(bool on) override { w_->setEnabled(on); }
  bool IsVisible() const override { return !w_->isHidden(); }
  void Show(bool on) override { w_->setVisible(on); }
  void SetLimitText(int bytes) override { limit_ = bytes; }
  int LimitText() const override { return limit_; }

 protected:
  int id_;
  ControlKind kind_;
  QWidget* w_;
  int limit_ = 0;
};

// Push buttons, check boxes and radio buttons.
class QtButton : public QtControl {
 public:
  QtButton(int id, ControlKind kind, QAbstractButton* b);
  std::string Text() const override;
  void SetText(const std::string& t) override;
  bool IsChecked() const override;
  void SetChecked(bool on) override;

 private:
  QAbstractButton* b_;
};

class QtLabel : public QtControl {
 public:
  QtLabel(int id, QLabel* l);
  std::string Text() const override;
  void SetText(const std::string& t) override;

 private:
  QLabel* l_;
};

class QtGroup : public QtControl {
 public:
  QtGroup(int id, QGroupBox* g);
  std::string Text() const override;
  void SetText(const std::string& t) override;

 private:
  QGroupBox* g_;
};

// A drop-down list: the user picks, never types.
class QtCombo : public QtControl {
 public:
  QtCombo(int id, QComboBox* c);
  std::string Text() const override;
  void ResetContent() override;
  int AddString(const std::string& s) override;
  int Count() const override;
  std::string ItemString(int i) const override;
  int CurSel() const override;
  void SetCurSel(int i) override;

 private:
  QComboBox* c_;
};

class QtAddress : public QtControl {
 public:
  QtAddress(int id, IpAddressEdit* a);
  std::string Text() const override;
  int GetAddress(std::array<std::uint8_t, 4>& out) const override;
  void SetAddress(const std::array<std::uint8_t, 4>& a) override;
  void ClearAddress() override;

 private:
  IpAddressEdit* a_;
};

// QProgressBar ignores a value outside its range (a bar set one past its
// maximum would stay where it was) and animates a 0-0 range as "busy": the
// position is clamped, and an empty range is drawn as an empty bar.
class QtProgress : public QtControl {
 public:
  QtProgress(int id, QProgressBar* p);
  void SetRange(int lo, int hi) override;
  void SetPos(int pos) override;
  int Pos() const override;

 private:
  QProgressBar* p_;
  int lo_ = 0, hi_ = 100;
};

}  // namespace corvane
