// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "dialogs/InputDlg.h"

namespace corvane {
namespace {
using enum InputDlgIds::Id;

// Drives the address and account dialog without a screen. Each test sets onModal, which plays the
// user while Ask runs: it reads the controls, types and presses a button, and the test then checks
// what Ask returned. The window system is declared before the dialog because the dialog is built
// on it.
struct InputDlgTest : ::testing::Test {
  test::Headless h;
  CInputDlg dlg{h.windows, nullptr};
};

TEST_F(InputDlgTest, AddStartsEmptyAndRefusesABlankOrZeroAddress) {
  std::vector<std::string> titles;
  h.windows.onModal = [&](HeadlessView& v) {
    titles.push_back(v.Title());
    auto& addr = v.Control(IDC_INPUT_ADDRESS);
    EXPECT_TRUE(addr.IsEnabled());
    std::array<std::uint8_t, 4> a{};
    EXPECT_EQ(addr.GetAddress(a), 4);  // 0.0.0.0, all parts filled
    v.Press(IDOK);
    EXPECT_FALSE(v.ended);
    v.TypeAddress(IDC_INPUT_ADDRESS, {10, 0, std::nullopt, 1});  // one part blank
    v.Press(IDOK);
    EXPECT_FALSE(v.ended);
    v.TypeAddress(IDC_INPUT_ADDRESS, {0, 0, 0, 1});
    v.Type(IDC_INPUT_ACCOUNT, std::string(20, 'a'));  // the field takes 16
    v.Type(IDC_INPUT_PASSWORD, "pw");
    v.Press(IDOK);
  };
  const auto r = dlg.Ask(AccountInput{});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, (IPv4Bytes{0, 0, 0, 1}));
  EXPECT_EQ(r->account, std::string(16, 'a'));
  EXPECT_EQ(r->password, "pw");
  EXPECT_EQ(titles, std::vector<std::string>{"IP & Account"});
  ASSERT_EQ(h.windows.messages.size(), 2u);
  for (const auto& m : h.windows.messages) {
    EXPECT_EQ(m.text, kFillAddress);
    EXPECT_EQ(m.title, "Warning");
    EXPECT_EQ(m.icon, MbIcon::None);
  }
}

TEST_F(InputDlgTest, ModifyShowsTheRowAndLocksAKnownAddress) {
  h.windows.onModal = [&](HeadlessView& v) {
    EXPECT_FALSE(v.Control(IDC_INPUT_ADDRESS).IsEnabled());
    EXPECT_EQ(v.Control(IDC_INPUT_ADDRESS).Text(), "192.168.1.20");
    EXPECT_EQ(v.Control(IDC_INPUT_ACCOUNT).Text(), "admin");
    EXPECT_EQ(v.Control(IDC_INPUT_PASSWORD).Text(), "old");
    EXPECT_EQ(v.Control(IDC_INPUT_HINT).Text(), "Default: lilacfox");
    EXPECT_FALSE(v.TypeAddress(IDC_INPUT_ADDRESS, {1, 1, 1, 1}));
    v.Type(IDC_INPUT_PASSWORD, "new");
    v.Press(IDOK);
  };
  const auto r = dlg.Ask(AccountInput{{192, 168, 1, 20}, "admin", "old"});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->address, (IPv4Bytes{192, 168, 1, 20}));
  EXPECT_EQ(r->password, "new");
}

TEST_F(InputDlgTest, AnAddressStartingWithZeroStaysEditableAndEscapeCancels) {
  h.windows.onModal = [&](HeadlessView& v) {
    EXPECT_TRUE(v.Control(IDC_INPUT_ADDRESS).IsEnabled());
    v.Type(IDC_INPUT_ACCOUNT, "changed");
    v.Escape();
  };
  EXPECT_FALSE(dlg.Ask(AccountInput{{0, 1, 2, 3}, "a", "b"}));
  // Escape drops the typed "changed" before it reaches the member, which still holds the value
  // given to Ask.
  EXPECT_EQ(dlg.account, "a");
}

}  // namespace
}  // namespace corvane
