#include <gtest/gtest.h>

#include "protocol/OperationController.h"
#include "platform/VirtualEventLoop.h"

namespace corvane {
namespace {

// A main window in miniature on the virtual clock: timer 1 drives the
// controller, and the steps that later exchanges own are stand-ins that do
// what those exchanges are specified to do.
struct Harness : IControllerHost {
  VirtualEventLoop loop;
  OperationController c{*this};
  IEventLoop::Handle timer = 0;
  int ticks = 0;
  bool busy = false;
  std::vector<std::pair<int, std::string>> messages;  // (tick, text)
  std::vector<std::pair<int, std::string>> sent;      // (tick, what)
  std::vector<bool> checked;
  std::vector<std::string> status;
  std::vector<std::string> passwords;

  void EnableCommands(bool enable) override { busy = !enable; }
  void StartControllerTimer() override {
    StopControllerTimer();
    timer = loop.StartTimer(1000, [this] {
      ++ticks;
      c.OnControllerTick();
    });
  }
  void StopControllerTimer() override {
    if (timer) loop.StopTimer(timer);
    timer = 0;
  }
  int ShowMessage(const std::string& text, const std::string&, MbIcon) override {
    messages.emplace_back(ticks, text);
    return IDOK;
  }
  void SetRowStatus(int row, int column, const std::string& text) override {
    if (column == 7) status.at(row) = text;
  }
  void StepConfigReceived() override {
    c.state = OperationState::Idle;  // the dialog opens here and is confirmed
    sent.emplace_back(ticks, "SetConfigure");
    c.Start(10, true);
    c.state = OperationState::AwaitSetConfigure;
  }
  void StepUpgradeNext() override {
    int row = c.batchUpgrade ? c.upgradeCursor : 0;
    if (c.batchUpgrade) {
      while (row < int(checked.size()) && !checked[row]) ++row;
      if (row >= int(checked.size())) {
        c.state = OperationState::Idle;
        c.upgradeCursor = 0;
        ShowMessage("Upgrade process completed.", "Information", MbIcon::Information);
        return;
      }
      c.upgradeCursor = row;
    }
    const bool useBatch = c.batchUpgrade && passwords.at(row).empty();
    sent.emplace_back(ticks, "Upgrade row " + std::to_string(row) + (useBatch ? " batch" : " own"));
    c.Await(OperationState::AwaitUpgradeReply, 15);
  }
  void StepUsmReceived() override { c.state = OperationState::Idle; }
  void StepUploadNext() override {
    c.state = OperationState::Idle;
    ShowMessage("Upload process completed.", "Information", MbIcon::Information);
  }

  void Reply(void (OperationController::*handler)(FieldReader&), const char* fields) {
    FieldReader r(fields);
    (c.*handler)(r);
  }
  void Tick(int n = 1) { loop.Advance(1000 * n); }
};

TEST(Controller, AnUnansweredConfigureEndsSilentlyAfterThreeTicks) {
  Harness h;
  h.c.Start(3, true);
  h.Tick(2);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_EQ(h.c.state, OperationState::Idle);
}

TEST(Controller, SetConfigureAnsweredOkAfterFourTicks) {
  Harness h;
  h.c.state = OperationState::ConfigReceived;  // a Configure reply arrived
  h.c.Start(3, true);
  h.Tick();  // the step sends SetConfigure
  ASSERT_EQ(h.sent.size(), 1u);
  h.Tick(4);
  h.Reply(&OperationController::OnSetConfigureReply, "OK\t");
  EXPECT_EQ(h.messages, (std::vector<std::pair<int, std::string>>{{5, "Update successful."}}));
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.state, OperationState::Idle);
  h.Tick(10);  // the later ticks only count down and stop the timer
  EXPECT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.timer, 0u);
}

TEST(Controller, SetConfigureWithoutAnswerWarnsOnTheTenthTick) {
  Harness h;
  h.c.state = OperationState::ConfigReceived;
  h.c.Start(3, true);
  h.Tick();
  const int sentAt = h.sent.at(0).first;
  h.Tick(9);
  EXPECT_TRUE(h.messages.empty());
  EXPECT_TRUE(h.busy);
  h.Tick();
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], std::make_pair(sentAt + 10, std::string(kNoResponse)));
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.state, OperationState::Idle);
}

TEST(Controller, SingleUpgradeWithoutAnswerGivesTheLongMessageOnTheFifteenthTick) {
  Harness h;
  h.checked = {false};
  h.passwords = {""};
  h.c.ArmUpgrade(false);
  h.Tick();  // the command goes out and busy ends with the countdown of 1
  EXPECT_FALSE(h.busy);
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.sent[0].second, "Upgrade row 0 own");
  h.Tick(14);
  EXPECT_TRUE(h.messages.empty());
  h.Tick();
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0], std::make_pair(16, std::string(kNoResponseLan)));
  h.Tick(3);
  EXPECT_EQ(h.messages.size(), 1u);
}

TEST(Controller, UpgradeOkThenCompletedTransferTellsTheUser) {
  Harness h;
  h.checked = {false};
  h.passwords = {"x"};
  h.c.ArmUpgrade(false);
  h.Tick();
  h.Reply(&OperationController::OnUpgradeReply, "OK\t");
  EXPECT_EQ(h.c.state, OperationState::Idle);
  h.c.TransferCompleted();
  EXPECT_EQ(h.messages.back().second, kUploadSuccessful);
  h.Tick(20);
  EXPECT_EQ(h.messages.size(), 1u);  // no time-out after the card's OK
}

TEST(Controller, ErrorTwoEndsThePendingOperation) {
  Harness h;
  h.c.Start(3, true);
  h.Tick();
  h.Reply(&OperationController::OnErrorReply, "2\t");
  EXPECT_EQ(h.messages.back().second, "Account or Password mismatched.");
  EXPECT_EQ(h.c.state, OperationState::Idle);
  EXPECT_EQ(h.c.countdown, 0);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_EQ(h.messages.size(), 1u);
}

TEST(Controller, ErrorOneOnlyTellsAndTheTimeOutStillFollows) {
  Harness h;
  h.c.state = OperationState::ConfigReceived;
  h.c.Start(3, true);
  h.Tick();
  h.Reply(&OperationController::OnErrorReply, "1\t");
  EXPECT_EQ(h.messages.back().second, "Packet format mismatched.");
  EXPECT_EQ(h.c.state, OperationState::AwaitSetConfigure);
  h.Tick(10);
  EXPECT_EQ(h.messages.back().second, kNoResponse);
  h.Reply(&OperationController::OnErrorReply, "9\t");  // any other code: nothing
  h.Reply(&OperationController::OnErrorReply, "2");    // no tab: not a field
  EXPECT_EQ(h.messages.size(), 2u);
}

TEST(Controller, BatchSkipsARowThatTimesOutAndCompletesAfterTheLast) {
  Harness h;
  h.checked = {true, true, false, true};
  h.passwords = {"own", "", "", ""};
  h.status.assign(4, "");
  h.c.ArmUpgrade(true);
  h.Tick();  // row 0
  h.c.TransferCompleted();
  h.Tick();  // row 1: never answers
  const int row1At = h.ticks;
  h.Tick(15);  // its time-out moves the cursor on
  h.Tick();    // row 3 (row 2 unchecked)
  h.c.TransferCompleted();
  h.Tick();
  ASSERT_EQ(h.sent.size(), 3u);
  EXPECT_EQ(h.sent[0].second, "Upgrade row 0 own");
  EXPECT_EQ(h.sent[1].second, "Upgrade row 1 batch");
  EXPECT_EQ(h.sent[2], std::make_pair(row1At + 16, std::string("Upgrade row 3 batch")));
  EXPECT_EQ(h.status, (std::vector<std::string>{"Done", "", "", "Done"}));
  EXPECT_EQ(h.messages.back().second, "Upgrade process completed.");
  EXPECT_EQ(h.c.state, OperationState::Idle);
}

TEST(Controller, ErrorTwoInABatchEndsTheBatchWithoutCompletion) {
  Harness h;
  h.checked = {true, true};
  h.passwords = {"a", "b"};
  h.status.assign(2, "");
  h.c.ArmUpgrade(true);
  h.Tick();
  h.Reply(&OperationController::OnErrorReply, "2\t");
  h.Tick(30);
  EXPECT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.timer, 0u);
}

TEST(Controller, BatchesWithNoCheckedRowCompleteOnTheFirstTick) {
  Harness h;
  h.checked = {false, false};
  h.passwords = {"", ""};
  h.c.ArmUpgrade(true);
  h.Tick();
  h.c.ArmUpload();
  h.Tick();
  EXPECT_TRUE(h.sent.empty());
  EXPECT_EQ(h.messages, (std::vector<std::pair<int, std::string>>{{1, "Upgrade process completed."},
                                                                    {2, "Upload process completed."}}));
}

TEST(Controller, SetUsmWithoutAnswerWarnsAfterFiveTicks) {
  Harness h;
  h.c.Start(5, false);
  h.c.state = OperationState::AwaitSetUsm;
  h.Tick(4);
  EXPECT_TRUE(h.messages.empty());
  h.Tick();
  EXPECT_EQ(h.messages.back(), std::make_pair(5, std::string(kNoResponse)));
  EXPECT_EQ(h.c.state, OperationState::Idle);
}

}  // namespace
}  // namespace corvane
