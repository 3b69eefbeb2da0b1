// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RowOrder.h"

#include <algorithm>

#include "fleet/VersionOrder.h"

namespace corvane {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// -1, 0 or 1: case aside first, then byte by byte.
int CompareTexts(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i])) return Lower(a[i]) < Lower(b[i]) ? -1 : 1;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a < b ? -1 : a > b ? 1 : 0;
}

// Addresses by value; a text that is no dotted quad after every address.
int CompareAddresses(const std::string& a, const std::string& b) {
  const auto x = ParseDottedQuad(a), y = ParseDottedQuad(b);
  if (x && y) {
    const auto vx = ToHostOrder(*x), vy = ToHostOrder(*y);
    return vx < vy ? -1 : vx > vy ? 1 : 0;
  }
  if (x || y) return x ? -1 : 1;
  return CompareTexts(a, b);
}

// The fleet layer's order; two versions it cannot place against each other
// ("2.0" and "2.0rc1", or a row without a version) stand by their text.
int CompareVersionTexts(const std::string& a, const std::string& b) {
  switch (CompareVersions(a, b)) {
    case VersionOrder::Older: return -1;
    case VersionOrder::Newer: return 1;
    case VersionOrder::Same: return 0;
    case VersionOrder::Unordered: break;
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

int RowOrder::Compare(const DeviceList& rows, int column, bool ascending, int a, int b) {
  if (column < 0 || column >= kColumns) return 0;
  const std::string &x = rows.Text(a, column), &y = rows.Text(b, column);
  const int c = column == ColAddress ? CompareAddresses(x, y)
                : column == ColVersion ? CompareVersionTexts(x, y)
                                       : CompareTexts(x, y);
  return ascending ? c : -c;
}

int RowOrder::PlaceOf(int row) const {
  const auto it = std::find(order_.begin(), order_.end(), row);
  return it == order_.end() ? -1 : int(it - order_.begin());
}

int RowOrder::RowAt(int place) const {
  return place >= 0 && place < int(order_.size()) ? order_[std::size_t(place)] : -1;
}

int RowOrder::SortedPlace(int row) const {
  if (column_ < 0) return int(order_.size());
  const auto it = std::upper_bound(order_.begin(), order_.end(), row, [this](int r, int other) {
    return Compare(r, other) < 0;
  });
  return int(it - order_.begin());
}

int RowOrder::Inserted(int row) {
  // A row inserted into the list moves the rows after it down by one.
  for (int& r : order_)
    if (r >= row) ++r;
  placedBy_.insert(placedBy_.begin() + std::min<std::ptrdiff_t>(row, std::ptrdiff_t(placedBy_.size())),
                   column_ >= 0 ? rows_.Text(row, column_) : std::string());
  const int place = SortedPlace(row);
  order_.insert(order_.begin() + place, row);
  return place;
}

int RowOrder::Removed(int row) {
  const int place = PlaceOf(row);
  if (place >= 0) order_.erase(order_.begin() + place);
  for (int& r : order_)
    if (r > row) --r;
  if (row >= 0 && row < int(placedBy_.size())) placedBy_.erase(placedBy_.begin() + row);
  return place;
}

std::optional<std::pair<int, int>> RowOrder::TextChanged(int row, int column) {
  if (column != column_ || row < 0 || row >= int(placedBy_.size())) return std::nullopt;
  const int from = PlaceOf(row);
  // A discovery sets every column of every reply again: the same text moves nothing.
  if (from < 0 || placedBy_[std::size_t(row)] == rows_.Text(row, column)) return std::nullopt;
  placedBy_[std::size_t(row)] = rows_.Text(row, column);
  order_.erase(order_.begin() + from);
  const int to = SortedPlace(row);
  order_.insert(order_.begin() + to, row);
  if (to == from) return std::nullopt;
  return std::make_pair(from, to);
}

void RowOrder::SortBy(int column) {
  if (column < 0 || column >= kColumns) return;
  ascending_ = column == column_ ? !ascending_ : true;
  column_ = column;
  for (int r = 0; r < int(placedBy_.size()); ++r) placedBy_[std::size_t(r)] = rows_.Text(r, column);
  std::stable_sort(order_.begin(), order_.end(), [this](int a, int b) { return Compare(a, b) < 0; });
}

}  // namespace corvane
