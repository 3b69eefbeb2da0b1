// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Dialog 135, "SNMPv3 USM": its control identifiers and its template as the
// logic knows it (gui/ui/SNMPv3Dlg.ui is checked against it).
#include <vector>

#include "window/Dialog.h"

namespace corvane {

inline constexpr int IDD_SNMPV3 = 135;

struct SNMPv3Ids {
  enum Id : int {
    IDC_SUBMIT_KEY = IDOK,                // "&Submit Key", the default command
    IDC_UPDATE_CONTEXT = IDCANCEL,        // "&Update Context Name", also Esc and the close box
    IDC_USM_CONTEXT = 1012,
    IDC_USM_PRIV_PASSWORD = 1050,
    IDC_USM_USER_NAME = 1051,
    IDC_USM_LEVEL = 1052,
    IDC_USM_AUTH_PASSWORD = 1053,
    IDC_USM_RESET = 1062,
    IDC_USM_INDEX = 1082,
    // The table: row 1 is 1057 to 1060, rows 2 to 8 run on from 1083; see UsmRowId.
    IDC_ROW1_NAME = 1057,
    IDC_ROW2_NAME = 1083,
    IDC_ROW8_PRIV = 1110,
  };
};

// The table's columns, in the order of their identifiers within a row.
enum class UsmColumn : int { Name = 0, Level = 1, Auth = 2, Priv = 3 };

// The identifier of row r's (0 to 7) text in column c.
constexpr SNMPv3Ids::Id UsmRowId(int row, UsmColumn column) {
  const int first = row == 0 ? SNMPv3Ids::IDC_ROW1_NAME : SNMPv3Ids::IDC_ROW2_NAME + 4 * (row - 1);
  return static_cast<SNMPv3Ids::Id>(first + int(column));
}
static_assert(UsmRowId(7, UsmColumn::Priv) == SNMPv3Ids::IDC_ROW8_PRIV);

DialogTemplate SNMPv3Template();
// Texts without a control number that the template shows.
std::vector<const char*> SNMPv3StaticTexts();

}  // namespace corvane
