// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The list view: a mirror of the device list model kept in app/. Changes the
// program makes are silent; the user's clicks reach the dialog through the
// view (QtDialogView), deselection included.
#include <vector>

#include "gui/QtControls.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace corvane {

class QtList : public QtControl {
 public:
  QtList(int id, QTreeWidget* t);
  void SetColumns(const std::vector<ListColumn>& cols) override;
  std::vector<ListColumn> Columns() const override { return columns_; }
  int RowCount() const override;
  void InsertRow(int index, const std::vector<std::string>& cells) override;
  void RemoveRow(int index) override;
  void RemoveAllRows() override;
  void SetCell(int row, int col, const std::string& text) override;
  std::string Cell(int row, int col) const override;
  void SetRowChecked(int row, bool on) override;
  bool RowChecked(int row) const override;
  void SetSelectedRow(int row) override;
  int SelectedRow() const override;
  void SetSortIndicator(int column, bool ascending) override;
  void SetCellTip(int row, int col, const std::string& tip) override;
  std::string CellTip(int row, int col) const override;

 private:
  // A column grows to show a cell's text whole (the window keeps its size:
  // the list scrolls); each cell's full text is also its tooltip.
  void Fit(QTreeWidgetItem* item, int column);
  QTreeWidget* t_;
  std::vector<ListColumn> columns_;
};

}  // namespace corvane
