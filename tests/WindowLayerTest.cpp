// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "AddressTypingCases.h"
#include "TestSupport.h"

namespace corvane {
namespace {

// A dialog with one field, to try the window layer's own behaviour.
enum ProbeId : int { kField = 10, kStatic = 20, kDhcp = 21, kOther = 30, kAddress = 40 };

struct Probe : CDialogOf<ProbeId> {
  explicit Probe(IWindowSystem& ws) : CDialogOf(ws, 900) {}
  std::vector<std::string> events;
  std::function<void(int)> onTimer;
  void OnTimer(int id) override {
    events.push_back("tick" + std::to_string(id));
    if (onTimer) onTimer(id);
  }
};

std::vector<DialogTemplate> ProbeTemplates() {
  auto t = CorvaneTemplates();
  t.push_back({900,
               "Probe",
               {{10, ControlKind::Edit, nullptr},
                {IDOK, ControlKind::DefPushButton, "OK"},
                {20, ControlKind::RadioButton, "Static", 1},
                {21, ControlKind::RadioButton, "DHCP", 1},
                {30, ControlKind::RadioButton, "Other group", 2},
                {40, ControlKind::IPAddress, nullptr}}});
  return t;
}

TEST(WindowLayer, IntegerExchangeRefusesNonIntegers) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  Probe p(ws);
  ASSERT_TRUE(p.Create());
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"80", 80}, {" -12 ", -12}, {"+7", 7}, {"2147483647", 2147483647}, {"-2147483648", int(-2147483648LL)},
      {"", std::nullopt}, {"8o", std::nullopt}, {"-", std::nullopt}, {"2147483648", std::nullopt},
      {"99999999999999", std::nullopt}};
  for (const auto& [text, expected] : cases) {
    ws.messages.clear();
    p.Item(kField).SetText(text);
    int v = 12345;
    EXPECT_EQ(p.GetInt(kField, v), expected.has_value()) << text;
    if (expected) EXPECT_EQ(v, *expected);
    else EXPECT_EQ(ws.messages.at(0).text, "Enter an integer.");
  }
}

// A tick handler that opens a modal dialog must still see later ticks of
// its own timer (the second dialog opens over the first).
TEST(WindowLayer, TicksGoOnInsideAModalRunOpenedByATick) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  Probe p(ws);
  ASSERT_TRUE(p.Create());
  Probe first(ws), second(ws);
  int depth = 0, maxDepth = 0;
  p.onTimer = [&](int) {
    if (p.events.size() == 1) first.DoModal();
    else if (p.events.size() == 2) second.DoModal();
  };
  ws.onModal = [&](HeadlessView& v) {
    maxDepth = std::max(maxDepth, ++depth);
    if (depth == 1) loop.Advance(1000);  // the user waits inside the first dialog
    v.Press(IDOK);
    --depth;
  };
  p.SetTimer(1, 1000);
  loop.Advance(1000);
  EXPECT_EQ(maxDepth, 2);
  EXPECT_EQ(p.events, (std::vector<std::string>{"tick1", "tick1"}));
  EXPECT_EQ(ws.unfinishedModals, 0);
}

// A modal dialog that the script leaves open goes on running the loop until
// something ends it from a tick; one that nothing ends is cancelled.
TEST(WindowLayer, AModalLeftOpenRunsTheLoopUntilItEndsItself) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  Probe owner(ws), progress(ws);
  ASSERT_TRUE(owner.Create());
  int ticks = 0;
  owner.onTimer = [&](int) {
    if (++ticks == 3) progress.EndDialog(IDOK);
  };
  owner.SetTimer(1, 1000);
  EXPECT_EQ(progress.DoModal(), IDOK);
  EXPECT_EQ(ticks, 3);
  EXPECT_EQ(loop.NowMs(), 3000);
  EXPECT_EQ(ws.unfinishedModals, 0);

  owner.KillTimer(1);
  Probe stuck(ws);
  EXPECT_EQ(stuck.DoModal(), IDCANCEL);
  EXPECT_EQ(ws.unfinishedModals, 1);
}

TEST(WindowLayer, RadioButtonsOfAGroupExcludeEachOther) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  Probe p(ws);
  ASSERT_TRUE(p.Create());
  auto& v = static_cast<HeadlessView&>(*p.View());
  p.CheckRadioButton(kStatic, kDhcp, kStatic);
  v.Press(30);
  EXPECT_EQ(p.GetCheckedRadioButton(kStatic, kDhcp), 20);
  v.Press(21);
  EXPECT_EQ(p.GetCheckedRadioButton(kStatic, kDhcp), 21);
  EXPECT_FALSE(v.Control(20).IsChecked());
  EXPECT_TRUE(v.Control(30).IsChecked());
}

// The headless address field types as the Qt one does (the same table runs
// against the real widget in QtBackendTest).
TEST(WindowLayer, AnAddressFieldKeepsWhatIsTyped) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  for (const auto& c : test::kAddressTypingCases) {
    Probe p(ws);
    ASSERT_TRUE(p.Create());
    auto& v = static_cast<HeadlessView&>(*p.View());
    p.Item(kAddress).SetAddress(c.start);
    if (c.tabIn) {
      ASSERT_TRUE(v.TabInto(kAddress));
    }
    ASSERT_TRUE(v.TypeKeys(kAddress, c.keys));
    EXPECT_EQ(p.Item(kAddress).Text(), c.shown) << c.what;
  }
}

TEST(WindowLayer, TimersRestartTheirPeriodAndStopWithTheWindow) {
  VirtualEventLoop loop;
  HeadlessWindowSystem ws(loop, ProbeTemplates());
  Probe p(ws);
  ASSERT_TRUE(p.Create());
  p.SetTimer(1, 1000);
  loop.Advance(900);
  p.SetTimer(1, 1000);  // restarts: the next tick is 1000 ms from now
  loop.Advance(900);
  EXPECT_TRUE(p.events.empty());
  loop.Advance(100);
  EXPECT_EQ(p.events.size(), 1u);
  p.DestroyWindow();
  loop.Advance(5000);
  EXPECT_EQ(p.events.size(), 1u);
  EXPECT_EQ(loop.RunningTimers(), 0u);
}

}  // namespace
}  // namespace corvane
