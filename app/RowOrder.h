// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The order in which the main window shows the device list. Until the user
// sorts, rows stand in the order they came, as the list keeps them. A click
// on a column header sorts by that column (a second click on it the other
// way round): addresses by their value, versions in the fleet layer's
// order, other columns by their text, case aside. Rows that compare equal
// keep the order they stood in, so a click on Version after one on IP
// Address lists each version's cards by address. Once sorted, the list
// stays so: a new row takes its place after those equal to it, and a row
// whose sorted column changes moves to its new one.
//
// Only the view's places change. The device list itself never moves, so a
// batch's cursor, an operation's captured card and each row's check mark,
// account, password and selection stay with their card whatever is shown
// where.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/DeviceList.h"

namespace corvane {

class RowOrder {
 public:
  explicit RowOrder(const DeviceList& rows) : rows_(rows) {}

  int SortColumn() const { return column_; }  // -1: as the rows came
  bool Ascending() const { return ascending_; }
  // The place in the view of a row of the list, and the row at a place
  // (-1 for none).
  int PlaceOf(int row) const;
  int RowAt(int place) const;
  // The list's rows in the view's order.
  const std::vector<int>& Rows() const { return order_; }

  // The list changed; each returns the view's place of the row concerned.
  int Inserted(int row);
  int Removed(int row);
  // Where a row must move when its text in the sorted column changed:
  // (from, to), or nothing when it stays (the same text set again).
  std::optional<std::pair<int, int>> TextChanged(int row, int column);
  void Cleared() {
    order_.clear();
    placedBy_.clear();
  }

  // The user clicked a column's header.
  void SortBy(int column);

  // How row a stands to row b in the given column's order: -1, 0 or 1.
  static int Compare(const DeviceList& rows, int column, bool ascending, int a, int b);

 private:
  int Compare(int a, int b) const { return Compare(rows_, column_, ascending_, a, b); }
  int SortedPlace(int row) const;

  const DeviceList& rows_;
  std::vector<int> order_;
  std::vector<std::string> placedBy_;  // per row: the sorted column's text it was placed by
  int column_ = -1;
  bool ascending_ = true;
};

}  // namespace corvane
