// SPDX-License-Identifier: GPL-3.0-or-later
#include "devices/DeviceRows.h"

namespace corvane {

std::optional<CapturedCard> CapturedCard::Capture(const IDeviceRows& rows, int row) {
  if (row < 0 || row >= rows.Count()) return std::nullopt;
  return CapturedCard{row, rows.Text(row, ColAddress)};
}

int CapturedCard::Find(const IDeviceRows& rows) const {
  // Bounds come first: rows may have gone since the capture.
  if (row >= 0 && row < rows.Count() && rows.Text(row, ColAddress) == address) return row;
  for (int i = 0; i < rows.Count(); ++i)
    if (rows.Text(i, ColAddress) == address) return i;
  return -1;
}

}  // namespace corvane
