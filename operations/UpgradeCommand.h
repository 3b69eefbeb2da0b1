// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Upgrade command that tells a card to fetch a file, and the walk of a
// batch over the checked rows. Pure: no sockets, no dialogs.
#include <cstdint>
#include <optional>
#include <string>

#include "devices/DeviceRows.h"
#include "wire/Framing.h"

namespace corvane {

struct CardCredentials {
  std::string account;
  std::string password;
};

// The account rule: in a batch, a row without a stored password is served
// with the batch account and password; every other row, and the row of a
// single upgrade, with its own account and password (an empty one too).
CardCredentials ChooseCredentials(const IDeviceRows& rows, int row, bool batch, const CardCredentials& batchCredentials);

// The firmware form carries the file's CRC-32 as a signed 32-bit number; the
// configuration form none. Empty when the text would not fit one datagram.
std::string FirmwareUpgradeCommand(const CardCredentials& c, const std::string& name, std::uint32_t crc);
std::string ConfigUploadCommand(const CardCredentials& c, const std::string& name);

// Where a batch looks for its next checked row. Rows are visited once: the
// cursor only moves forward.
class BatchCursor {
 public:
  void Reset() { next_ = 0; }
  // The first checked row at or after the cursor (stored as the cursor), or
  // nothing when none is left.
  std::optional<int> FindNext(const IDeviceRows& rows);
  void Advance() { ++next_; }
  // Past `row`, the row that now holds the card just served (rows above it
  // may have gone meanwhile); without one, one step on.
  void MovePast(int row) { next_ = row >= 0 ? row + 1 : next_ + 1; }
  int Position() const { return next_; }

 private:
  int next_ = 0;
};

}  // namespace corvane
