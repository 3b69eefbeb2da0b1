// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An IPv4 address field of four octet boxes that tells a blank octet from 0.
// Typing follows the rules of window/AddressTyping.h; a paste or an
// accessibility client's insertion is taken only when the octet can hold it.
#include <QWidget>
#include <array>
#include <cstdint>

#include "window/AddressTyping.h"

class QLineEdit;

class IpAddressEdit : public QWidget {
  Q_OBJECT
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);
  // How many octets are filled; blank ones read 0.
  int address(std::array<std::uint8_t, 4>& out) const;
  // A field set to 0.0.0.0 has its first octet selected, so that what the
  // user types first replaces it.
  void setAddress(const std::array<std::uint8_t, 4>& a);
  void clear();
  QLineEdit* octet(int i) const { return octets_[i]; }
  // Names each octet after the field's own accessible name.
  void nameOctets(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int indexOf(QObject* watched) const;
  corvane::AddressTyping state(int box) const;
  void apply(const corvane::AddressTyping& s);

  std::array<QLineEdit*, 4> octets_{};
  std::array<QString, 4> accepted_;  // each octet's last text that fits
  bool movedOn_ = false;             // the caret has just moved on by itself
  bool moving_ = false;              // the field itself moves the focus
};
