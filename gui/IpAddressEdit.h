// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An IPv4 address field of four octet boxes that tells a blank octet from 0.
#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

class IpAddressEdit : public QWidget {
  Q_OBJECT
 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);
  // How many octets are filled; blank ones read 0.
  int address(std::array<std::uint8_t, 4>& out) const;
  void setAddress(const std::array<std::uint8_t, 4>& a);
  void clear();
  QLineEdit* octet(int i) const { return octets_[i]; }
  // Names each octet after the field's own accessible name.
  void nameOctets(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::array<QLineEdit*, 4> octets_{};
};
