// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "app/RowOrder.h"

namespace corvane {
namespace {

DeviceList Rows(int column, const std::vector<std::string>& texts) {
  DeviceList list;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    list.AppendDiscovered("198.18.1." + std::to_string(i));
    list.SetText(int(i), column, texts[i]);
  }
  return list;
}

std::vector<int> Sorted(const DeviceList& list, int column, int clicks) {
  RowOrder order(list);
  for (int r = 0; r < list.Count(); ++r) order.Inserted(r);
  for (int i = 0; i < clicks; ++i) order.SortBy(column);
  return order.Rows();
}

// Each column's order, first click (ascending) and second (descending);
// rows that compare equal stay in the order they came, either way.
TEST(RowOrder, EachColumnSortsByItsOwnOrder) {
  const struct {
    const char* what;
    int column;
    std::vector<std::string> texts;
    std::vector<int> ascending, descending;
  } cases[] = {
      {"addresses by value, however padded; a text that is none last", ColAddress,
       {"198.18.0.100", "198.018.000.009", "10.0.0.1", "ups.local", "198.18.0.9"},
       {2, 1, 4, 0, 3}, {3, 0, 1, 4, 2}},
      {"versions in the fleet's order; those it cannot place by their text", ColVersion,
       {"2.10", "2.9", "v2.05", "2.10a", "2.0rc1", "", "2.0", "2.9"},
       {5, 6, 4, 2, 1, 7, 0, 3}, {3, 0, 1, 7, 2, 4, 6, 5}},
      {"texts case aside, then byte by byte", ColHostName,
       {"ups-B", "UPS-a", "ups-a", "Ups-c", "ups-b"},
       {1, 2, 0, 4, 3}, {3, 4, 0, 2, 1}},
      {"status words", ColUpgrade, {"no response", "Done", "", "Done", "refused"},
       {2, 1, 3, 0, 4}, {4, 0, 1, 3, 2}},
  };
  for (const auto& c : cases) {
    const DeviceList list = Rows(c.column, c.texts);
    EXPECT_EQ(Sorted(list, c.column, 1), c.ascending) << c.what;
    EXPECT_EQ(Sorted(list, c.column, 2), c.descending) << c.what;
    EXPECT_EQ(Sorted(list, c.column, 3), c.ascending) << c.what;
  }
}

// Rows equal in the clicked column keep the order the last click gave them.
TEST(RowOrder, EqualRowsKeepTheOrderOfTheClickBefore) {
  DeviceList list;
  RowOrder order(list);
  const std::pair<const char*, const char*> cards[] = {
      {"198.18.0.30", "2.10"}, {"198.18.0.4", "2.9"}, {"198.18.0.20", "2.10"}, {"198.18.0.10", "2.9"}};
  for (const auto& [ip, version] : cards) {
    order.Inserted(list.AppendDiscovered(ip));
    list.SetText(list.Count() - 1, ColVersion, version);
  }
  order.SortBy(ColAddress);
  order.SortBy(ColVersion);
  EXPECT_EQ(order.Rows(), (std::vector<int>{1, 3, 2, 0}));
  list.SetText(0, ColVersion, "2.10");  // the same again: it stays
  EXPECT_EQ(order.TextChanged(0, ColVersion), std::nullopt);
  order.Inserted(list.AppendDiscovered("198.18.0.1"));  // no version yet: first
  list.SetText(4, ColVersion, "2.9");  // then after the cards of its version
  EXPECT_EQ(order.TextChanged(4, ColVersion), (std::optional<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(order.Rows(), (std::vector<int>{1, 3, 4, 2, 0}));
}

// Unsorted, rows stand as they came; sorted, a new row takes its place and a
// row whose sorted text changes moves, while other columns move nothing.
TEST(RowOrder, NewAndChangedRowsTakeTheirPlaces) {
  DeviceList list;
  RowOrder order(list);
  const auto add = [&](const std::string& ip, const std::string& host) {
    const int row = list.AppendDiscovered(ip);
    const int place = order.Inserted(row);
    list.SetText(row, ColHostName, host);
    order.TextChanged(row, ColHostName);
    return place;
  };
  EXPECT_EQ(add("198.18.0.30", "c"), 0);
  EXPECT_EQ(add("198.18.0.10", "a"), 1);
  EXPECT_EQ(order.Rows(), (std::vector<int>{0, 1}));
  order.SortBy(ColHostName);
  EXPECT_EQ(order.Rows(), (std::vector<int>{1, 0}));
  add("198.18.0.20", "b");  // appended with no host name, then moved to it
  EXPECT_EQ(order.Rows(), (std::vector<int>{1, 2, 0}));
  list.SetText(1, ColHostName, "d");
  EXPECT_EQ(order.TextChanged(1, ColHostName), (std::optional<std::pair<int, int>>{{0, 2}}));
  EXPECT_EQ(order.Rows(), (std::vector<int>{2, 0, 1}));
  list.SetText(1, ColVersion, "1.0");
  EXPECT_EQ(order.TextChanged(1, ColVersion), std::nullopt);
  list.SetText(2, ColHostName, "bb");  // still between its neighbours
  EXPECT_EQ(order.TextChanged(2, ColHostName), std::nullopt);
  list.Remove(0);  // the rows after it move up in the list
  EXPECT_EQ(order.Removed(0), 1);
  EXPECT_EQ(order.Rows(), (std::vector<int>{1, 0}));
  EXPECT_EQ(order.PlaceOf(0), 1);
  EXPECT_EQ(order.RowAt(2), -1);
}

}  // namespace
}  // namespace corvane
