// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the operations need of the device list, and the card an operation
// captures when it starts.
#include <optional>
#include <string>

namespace corvane {

inline constexpr int kColumns = 9;
inline constexpr std::size_t kAddressColumnChars = 15;

enum Column : int {
  ColAddress = 0,
  ColHostName = 1,
  ColAccount = 2,
  ColPassword = 3,
  ColVersion = 4,
  ColModel = 5,
  ColMac = 6,
  ColUpgrade = 7,
  ColConfigure = 8,
};

class IDeviceRows {
 public:
  virtual ~IDeviceRows() = default;
  virtual int Count() const = 0;
  virtual int Selected() const = 0;
  virtual const std::string& Text(int row, int column) const = 0;
  virtual void SetText(int row, int column, const std::string& text) = 0;
  virtual const std::string& Password(int row) const = 0;
  virtual bool IsChecked(int row) const = 0;
};

// An operation's card: the row it started on and that row's column-0 text.
// The list stays clickable and discovery appends and selects rows while an
// operation runs, so every later request finds its card again by the text.
struct CapturedCard {
  int row = -1;
  std::string address;  // column 0 as it was at capture

  static std::optional<CapturedCard> Capture(const IDeviceRows& rows, int row);
  // The row that holds the card now: the captured row while its text is
  // unchanged, else the first row with the same text; -1 when it is gone.
  int Find(const IDeviceRows& rows) const;
};

}  // namespace corvane
