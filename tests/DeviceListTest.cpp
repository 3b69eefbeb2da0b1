// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "devices/DeviceList.h"

namespace corvane {
namespace {

// The user at the address-and-account dialog: answers queued in advance.
struct ScriptedInput {
  // One answer is taken from the front for each dialog opened, and nullopt stands for Cancel.
  // Taking from an empty queue is undefined behaviour, so queue an answer for every dialog a test
  // expects.
  std::deque<std::optional<AccountInput>> answers;
  // The values each dialog was opened with. Empty means that no dialog was opened, which several
  // tests rely on.
  std::vector<AccountInput> shown;
  InputStep Step() {
    // The callback captures `this`, so the ScriptedInput must outlive the step it hands out.
    return [this](const AccountInput& start) {
      shown.push_back(start);
      auto a = answers.front();
      answers.pop_front();
      return a;
    };
  }
};

struct Messages {
  std::vector<std::pair<std::string, std::string>> seen;
  MessageStep Step() {
    // Keeps text and title in order of appearance, so a test can check both the wording and the
    // number of messages.
    return [this](const std::string& text, const std::string& title) { seen.emplace_back(text, title); };
  }
};

AccountInput Input(IPv4Bytes a, std::string account = "admin", std::string password = "secret") {
  return AccountInput{a, std::move(account), std::move(password)};
}

TEST(DeviceList, AddPadsTheAddressAndRefusesADuplicate) {
  DeviceList list;
  ScriptedInput in;
  Messages msg;
  // The second answer has another account but the same address: the address alone decides what is
  // a duplicate.
  in.answers = {Input({10, 0, 0, 1}), Input({10, 0, 0, 1}, "other")};
  AddDevice(list, in.Step(), msg.Step());
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Text(0, ColAddress), "010.000.000.001");
  EXPECT_EQ(list.Text(0, ColAccount), "admin");
  EXPECT_EQ(list.Text(0, ColPassword), kPasswordSet);
  EXPECT_EQ(list.Password(0), "secret");
  EXPECT_EQ(list.Selected(), 0);
  EXPECT_EQ(in.shown[0].address, (IPv4Bytes{0, 0, 0, 0}));

  AddDevice(list, in.Step(), msg.Step());
  EXPECT_EQ(list.Count(), 1);
  ASSERT_EQ(msg.seen.size(), 1u);
  EXPECT_EQ(msg.seen[0], std::make_pair(std::string(kSameAddress), std::string("Error")));
}

TEST(DeviceList, AddWithAFullListWarnsWithoutAskingAndCancelAddsNothing) {
  DeviceList list;
  // Carrying into the third octet every 250 rows keeps the texts distinct, and the ASSERT makes
  // sure that each one really got a row. The next append reports the full list with -1.
  for (int i = 0; i < kMaxDevices; ++i) ASSERT_GE(list.AppendDiscovered("10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250)), 0);
  EXPECT_EQ(list.AppendDiscovered("10.9.9.9"), -1);
  ScriptedInput in;
  Messages msg;
  // No answer is queued, so the limit has to be checked before the dialog is opened.
  AddDevice(list, in.Step(), msg.Step());
  EXPECT_TRUE(in.shown.empty());
  EXPECT_EQ(msg.seen.at(0), std::make_pair(std::string(kTooManyDevices), std::string("Warning")));

  DeviceList empty;
  in.answers = {std::nullopt};
  AddDevice(empty, in.Step(), msg.Step());
  EXPECT_EQ(empty.Count(), 0);
}

// Discovery fills the list while the Add dialog is open: OK tells the user
// instead of dropping the entry without a word.
TEST(DeviceList, AListThatFillsWhileTheAddDialogIsOpenIsToldAtOk) {
  DeviceList list;
  Messages msg;
  // The list is empty when AddDevice starts and full when this callback returns, so a check made
  // only before the dialog would miss it. The limit has to be tested again once the input is in.
  InputStep fillingInput = [&](const AccountInput&) -> std::optional<AccountInput> {
    for (int i = 0; list.Count() < kMaxDevices; ++i) list.AppendDiscovered("10.1." + std::to_string(i / 250) + "." + std::to_string(i % 250));
    return Input({1, 2, 3, 4}, "a", "p");
  };
  AddDevice(list, fillingInput, msg.Step());
  EXPECT_EQ(list.FindByIp("001.002.003.004"), -1);
  ASSERT_EQ(msg.seen.size(), 1u);
  EXPECT_EQ(msg.seen[0], std::make_pair(std::string(kTooManyDevices), std::string("Warning")));
}

TEST(DeviceList, PasswordsAreCutTo16AndAnEmptyOneStillShowsStars) {
  DeviceList list;
  ScriptedInput in;
  Messages msg;
  // 20 characters go in and 16 are kept. The empty password is stored as empty although its column
  // shows the same stars, so the two rows look alike on screen.
  in.answers = {Input({1, 2, 3, 4}, "a", std::string(20, 'p')), Input({1, 2, 3, 5}, "b", "")};
  AddDevice(list, in.Step(), msg.Step());
  AddDevice(list, in.Step(), msg.Step());
  EXPECT_EQ(list.Password(0), std::string(16, 'p'));
  EXPECT_EQ(list.Password(1), "");
  EXPECT_EQ(list.Text(1, ColPassword), kPasswordSet);
}

TEST(DeviceList, ModifyOfADiscoveredRowPadsItAndKeepsCheckAndSelection) {
  DeviceList list;
  list.AppendDiscovered("192.168.1.20");
  list.SetText(0, ColHostName, "ups-a");
  list.AppendDiscovered("192.168.1.21");
  list.SetChecked(0, true);
  // Needed because appending a row selects it; without this, Modify would open for the second row.
  list.Select(0);
  ScriptedInput in;
  Messages msg;
  in.answers = {Input({192, 168, 1, 20}, "root", "pw")};
  ModifyDevice(list, in.Step(), msg.Step());
  // The discovered text is unpadded, and the dialog still receives it as four numbers. After OK
  // the address is rewritten in padded form, while the host name, which the dialog does not ask
  // for, stays.
  EXPECT_EQ(in.shown[0].address, (IPv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(in.shown[0].account, "");
  EXPECT_EQ(list.Text(0, ColAddress), "192.168.001.020");
  EXPECT_EQ(list.Text(0, ColPassword), kPasswordSet);
  EXPECT_EQ(list.Text(0, ColHostName), "ups-a");
  EXPECT_TRUE(list.IsChecked(0));
  EXPECT_EQ(list.Selected(), 0);
}

TEST(DeviceList, ModifyWritesTheRowItOpenedForEvenIfARowArrivesMeanwhile) {
  DeviceList list;
  list.AppendDiscovered("198.18.0.20");
  Messages msg;
  // While the dialog is open a discovery reply adds (and selects) a new row.
  InputStep input = [&](const AccountInput& start) -> std::optional<AccountInput> {
    // The append moves the selection to row 1 while row 0 is being edited. ModifyDevice must
    // therefore keep the index it started with; asking for the selection again after the dialog
    // would write the account and password into the wrong card.
    list.AppendDiscovered("198.18.0.21");
    return AccountInput{start.address, "admin", "pw"};
  };
  ModifyDevice(list, input, msg.Step());
  EXPECT_EQ(list.Text(0, ColAccount), "admin");
  EXPECT_EQ(list.Password(0), "pw");
  EXPECT_EQ(list.Text(1, ColAccount), "");
  EXPECT_EQ(list.Password(1), "");
  // A row nobody has entered a password for shows a different text from one whose password was
  // set, even if that was set to empty.
  EXPECT_EQ(list.Text(1, ColPassword), kPasswordUnknown);
}

TEST(DeviceList, ModifyToAnotherRowsAddressIsRefused) {
  DeviceList list;
  list.AppendEntered("010.000.000.001", "a", "1");
  list.AppendEntered("010.000.000.002", "b", "2");
  ScriptedInput in;
  Messages msg;
  in.answers = {Input({10, 0, 0, 1}, "x", "y")};
  // Row 1 tries to take the address of row 0. The refusal is complete: account and password stay
  // as they were too, not just the address.
  ModifyDevice(list, in.Step(), msg.Step());  // row 1 selected
  EXPECT_EQ(msg.seen.at(0).first, kSameAddress);
  EXPECT_EQ(list.Text(1, ColAccount), "b");
  EXPECT_EQ(list.Password(1), "2");
}

TEST(DeviceList, ModifyAndRemoveWithoutASelectionDoNothing) {
  DeviceList list;
  ScriptedInput in;
  Messages msg;
  ModifyDevice(list, in.Step(), msg.Step());
  RemoveDevice(list);
  list.AppendDiscovered("1.1.1.1");
  // The append selected the new row, so the selection has to be cleared by hand to reach the case
  // of a list with rows but none selected.
  list.Select(-1);
  ModifyDevice(list, in.Step(), msg.Step());
  RemoveDevice(list);
  EXPECT_TRUE(in.shown.empty());
  EXPECT_EQ(list.Count(), 1);
}

TEST(DeviceList, RemoveMovesLaterRowsUpWithTheirPasswordsAndChecks) {
  DeviceList list;
  list.AppendEntered("001.001.001.001", "a", "pa");
  list.AppendEntered("001.001.001.002", "b", "pb");
  list.AppendEntered("001.001.001.003", "c", "pc");
  // Check and password of the last row must travel with it when row 1 goes: afterwards "pc" and
  // the check are found at index 1.
  list.SetChecked(2, true);
  list.Select(1);
  RemoveDevice(list);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Password(1), "pc");
  EXPECT_TRUE(list.IsChecked(1));
  EXPECT_EQ(list.Selected(), 1);  // the row now at the removed index
  RemoveDevice(list);             // the last row: the new last is selected
  EXPECT_EQ(list.Selected(), 0);
  RemoveDevice(list);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.Selected(), -1);
}

TEST(DeviceList, FindByIpIsAnExactTextMatch) {
  DeviceList list;
  list.AppendEntered("010.000.000.001", "", "");
  EXPECT_EQ(list.FindByIp("10.0.0.1"), -1);
  EXPECT_EQ(list.FindByIp("010.000.000.001"), 0);
  // The column holds 15 characters, the length of a full padded address; the 19 given here lose
  // their last four.
  list.AppendDiscovered("123.123.123.1234567");  // cut to 15 characters
  EXPECT_EQ(list.Text(1, ColAddress), "123.123.123.123");
  EXPECT_EQ(list.FindByIp("123.123.123.123"), 1);
  // A reply's long address text finds the row its first reply made.
  EXPECT_EQ(list.FindByIp("123.123.123.1234567"), 1);
}

// A reply finds its card's row by the address's value, whatever zeros the
// row's text or the reply's has; a text that is no address only by itself.
TEST(DeviceList, FindByAddressMatchesTheValue) {
  DeviceList list;
  for (const char* ip : {"198.018.000.010", "198.18.0.11", "ups.local", "1.2.3"}) list.AppendDiscovered(ip);
  const std::pair<const char*, int> cases[] = {
      {"198.18.0.10", 0}, {"198.018.000.010", 0}, {"198.18.00.010", 0}, {"198.018.000.011", 1},
      {"198.18.0.11", 1}, {"ups.local", 2},       {"1.2.3", 3},         {"001.002.003", -1},
      {"198.18.0.12", -1}, {"198.18.0.1", -1},    {"256.18.0.10", -1},  {"198.18.0.10.", -1},
  };
  for (const auto& [probe, row] : cases) EXPECT_EQ(list.FindByAddress(probe), row) << probe;
}

// FindByIp answers from an index of the rows by address text, FindByAddress
// from one by value too. Each step changes the list as a window or a
// discovery may; after every step each probe must find what a scan of the
// rows finds: the first row whose address column is the probe's text cut to
// the column, exactly; by value, the first whose text is the same dotted quad.
TEST(DeviceList, FindByIpStaysRightThroughEveryChange) {
  DeviceList list(8);
  const std::vector<std::string> probes = {
      "10.0.0.1", "010.000.000.001", "10.0.0.2", "10.0.0.3", "198.18.0.10", "198.018.000.010",
      "123.123.123.123", "123.123.123.1234567", "", "10.0.0.1 ", "10.0.0.10",
  };
  const auto scan = [&list](std::string_view text) {
    text = text.substr(0, kAddressColumnChars);
    for (int r = 0; r < list.Count(); ++r)
      if (list.Text(r, ColAddress) == text) return r;
    return -1;
  };
  const struct {
    const char* what;
    std::function<void()> step;
  } steps[] = {
      {"discovered", [&] { list.AppendDiscovered("10.0.0.1"); }},
      {"entered, same card padded", [&] { list.AppendEntered("010.000.000.001", "admin", "pw"); }},
      {"a long reply address, cut", [&] { list.AppendDiscovered("123.123.123.1234567"); }},
      {"the same text twice", [&] { list.AppendDiscovered("10.0.0.2"); }},
      {"...in two rows", [&] { list.AppendDiscovered("10.0.0.2"); }},
      {"the first of them renamed", [&] { list.SetText(3, ColAddress, "10.0.0.3"); }},
      {"renamed to the text it has", [&] { list.SetText(4, ColAddress, "10.0.0.2"); }},
      {"another column set", [&] { list.SetText(0, ColHostName, "10.0.0.3"); }},
      {"modified by the dialog", [&] { list.SetAccount(1, "198.018.000.010", "guest", "pw"); }},
      {"a middle row removed", [&] { list.Remove(1); }},
      {"the first row removed", [&] { list.Remove(0); }},
      {"the last row removed", [&] { list.Remove(list.Count() - 1); }},
      {"out of range: nothing", [&] { list.Remove(7); list.SetText(9, ColAddress, "10.0.0.1"); }},
      {"added after removals", [&] { list.AppendEntered("198.18.0.10", "", ""); }},
      {"a renamed row becomes a duplicate", [&] { list.SetText(0, ColAddress, "198.18.0.10"); }},
      {"the address column emptied", [&] { list.ClearColumn(ColAddress); }},
      {"an empty address set again", [&] { list.SetText(1, ColAddress, "10.0.0.10"); }},
      {"cleared", [&] { list.Clear(); }},
      {"filled after clearing", [&] {
         for (const char* ip : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.1"}) list.AppendDiscovered(ip);
       }},
      {"a full list takes no row", [&] {
         for (int i = 0; i < 5; ++i) list.AppendDiscovered("10.0.0.10");
       }},
  };
  const auto scanValue = [&](std::string_view text) {
    const auto quad = ParseDottedQuad(text.substr(0, kAddressColumnChars));
    if (!quad) return scan(text);
    for (int r = 0; r < list.Count(); ++r)
      if (ParseDottedQuad(list.Text(r, ColAddress)) == quad) return r;
    return -1;
  };
  for (const auto& s : steps) {
    s.step();
    for (const std::string& p : probes) {
      EXPECT_EQ(list.FindByIp(p), scan(p)) << "after " << s.what << ": " << p;
      EXPECT_EQ(list.FindByAddress(p), scanValue(p)) << "after " << s.what << ": " << p;
    }
  }
  EXPECT_EQ(list.Count(), 8);
  EXPECT_EQ(list.FindByIp("10.0.0.10"), 4);
}

TEST(DeviceList, CheckAllAndUncheckAllLeaveTheSelection) {
  DeviceList list;
  list.CheckAll(true);  // empty: nothing happens
  list.AppendDiscovered("1.1.1.1");
  list.AppendDiscovered("1.1.1.2");
  // Moves the selection off the last row, where appending had left it, so that a CheckAll that
  // disturbed it would show.
  list.Select(0);
  list.CheckAll(true);
  EXPECT_TRUE(list.IsChecked(0) && list.IsChecked(1));
  list.CheckAll(false);
  EXPECT_FALSE(list.IsChecked(0) || list.IsChecked(1));
  EXPECT_EQ(list.Selected(), 0);
}

TEST(DeviceList, SplitAddressTextReadsLeadingZerosAndMissingParts) {
  // The padded parts are read as decimal: 020 is 20, not octal 16.
  EXPECT_EQ(SplitAddressText("192.168.001.020"), (IPv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(SplitAddressText("000.001.002.003"), (IPv4Bytes{0, 1, 2, 3}));
  // Parts that are missing become 0, at the end of the address.
  EXPECT_EQ(SplitAddressText("10.2"), (IPv4Bytes{10, 2, 0, 0}));
  // A part above 255 is not refused here but wraps to its low eight bits: 300 - 256 = 44. The
  // device file's parser is stricter and rejects such text.
  EXPECT_EQ(SplitAddressText("300.1.1.1"), (IPv4Bytes{44, 1, 1, 1}));
}

}  // namespace
}  // namespace corvane
