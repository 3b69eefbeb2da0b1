// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A dialog control, reached by its numeric identifier. Texts are 8-bit bytes;
// a backend that shows them converts with Latin-1. Every kind implements the
// operations that make sense for it; the others keep their neutral answers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

enum class ControlKind {
  PushButton,
  DefPushButton,
  CheckBox,
  RadioButton,
  Edit,          // one-line edit field
  PasswordEdit,  // masks what is typed
  ReadOnlyEdit,
  UpperEdit,     // upper-cases what is typed
  DigitsEdit,    // takes digits only
  Static,
  GroupBox,
  ComboList,     // drop-down list: pick, not type
  ListView,      // report style, check boxes, single full-row selection
  IPAddress,     // four octets, each may be blank
  Progress,
  Icon,
};

const char* ControlKindName(ControlKind kind);

struct ListColumn {
  std::string header;
  int width;
};

class IControl {
 public:
  virtual ~IControl() = default;
  virtual int Id() const = 0;
  virtual ControlKind Kind() const = 0;

  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual bool IsEnabled() const = 0;
  virtual void Enable(bool on) = 0;
  virtual bool IsVisible() const = 0;
  virtual void Show(bool on) = 0;
  virtual void SetLimitText(int bytes) = 0;  // 0: no limit
  virtual int LimitText() const = 0;

  // Check boxes and radio buttons.
  virtual bool IsChecked() const { return false; }
  virtual void SetChecked(bool) {}

  // IPv4 address field: returns how many octets are filled; blank ones read 0.
  virtual int GetAddress(std::array<std::uint8_t, 4>& out) const {
    out = {};
    return 0;
  }
  virtual void SetAddress(const std::array<std::uint8_t, 4>&) {}
  virtual void ClearAddress() {}

  // Drop-down lists.
  virtual void ResetContent() {}
  virtual int AddString(const std::string&) { return -1; }
  virtual int Count() const { return 0; }
  virtual std::string ItemString(int) const { return {}; }
  virtual int CurSel() const { return -1; }
  virtual void SetCurSel(int) {}

  // List view: a mirror of a model kept elsewhere.
  virtual void SetColumns(const std::vector<ListColumn>&) {}
  virtual std::vector<ListColumn> Columns() const { return {}; }
  virtual int RowCount() const { return 0; }
  virtual void InsertRow(int, const std::vector<std::string>&) {}
  virtual void RemoveRow(int) {}
  virtual void RemoveAllRows() {}
  virtual void SetCell(int, int, const std::string&) {}
  virtual std::string Cell(int, int) const { return {}; }
  virtual void SetRowChecked(int, bool) {}
  virtual bool RowChecked(int) const { return false; }
  virtual void SetSelectedRow(int) {}
  virtual int SelectedRow() const { return -1; }
  // The header's mark of the column the rows are sorted by (-1: none).
  virtual void SetSortIndicator(int /*column*/, bool /*ascending*/) {}
  // A cell's longer account, for its tooltip and a screen reader (empty:
  // the cell's own text). Setting the cell's text again drops it.
  virtual void SetCellTip(int /*row*/, int /*col*/, const std::string& /*tip*/) {}
  virtual std::string CellTip(int /*row*/, int /*col*/) const { return {}; }

  // Progress bar with a 16-bit range.
  virtual void SetRange(int, int) {}
  virtual void SetPos(int) {}
  virtual int Pos() const { return 0; }
};

// One control of a dialog template: what the logic relies on.
struct ControlSpec {
  int id;
  ControlKind kind;
  const char* caption;  // nullptr: none
  int group = 0;        // radio buttons of one group share a number
};

}  // namespace corvane
