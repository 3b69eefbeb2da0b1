// SPDX-License-Identifier: GPL-3.0-or-later
#include "operations/UpgradeCommand.h"

namespace corvane {

// Picks the account for a card, frames its Upgrade command in the firmware or configuration form,
// and finds a batch's next checked row.
CardCredentials ChooseCredentials(const IDeviceRows& rows, int row, bool batch, const CardCredentials& batchCredentials) {
  if (batch && rows.Password(row).empty()) return batchCredentials;
  return {rows.Text(row, ColAccount), rows.Password(row)};
}

std::string FirmwareUpgradeCommand(const CardCredentials& c, const std::string& name, std::uint32_t crc) {
  RequestBuilder request("Upgrade");
  // The CRC is reinterpreted as signed before it is written: 0xFFFFFFFF goes out as -1.
  request.Field(c.account).Field(c.password).Field(name).Field(long(std::int32_t(crc)));
  return std::string(request.Encode());
}

std::string ConfigUploadCommand(const CardCredentials& c, const std::string& name) {
  RequestBuilder request("Upgrade");
  request.Field(c.account).Field(c.password).Field(name);
  return std::string(request.Encode());
}

std::optional<int> BatchCursor::FindNext(const IDeviceRows& rows) {
  while (next_ < rows.Count() && !rows.IsChecked(next_)) ++next_;
  // The cursor stays on the row returned, so the caller must move it on before searching again.
  if (next_ >= rows.Count()) return std::nullopt;
  return next_;
}

}  // namespace corvane
