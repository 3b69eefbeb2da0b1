#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/OperationController.h"
#include "platform/VirtualEventLoop.h"

namespace corvane {
namespace {

// The controller alone on the virtual clock: timer 1 drives it; steps and
// outcomes are recorded with the tick they happened on.
struct Harness : IControllerHost, test::ControllerTimer {
  VirtualEventLoop loop;
  OperationController c{*this};
  bool busy = false;
  std::vector<std::pair<int, Outcome>> outcomes;
  std::vector<std::pair<int, OperationState>> steps;
  std::vector<TransferBatch> unanswered;
  std::function<void(OperationState)> onStep = [this](OperationState) { c.Finish(); };

  void EnableCommands(bool enable) override { busy = !enable; }
  void StartControllerTimer() override { StartTimer1(loop, [this] { c.OnControllerTick(); }); }
  void StopControllerTimer() override { StopTimer1(loop); }
  void Report(Outcome o) override { outcomes.emplace_back(ticks, o); }
  void RunStep(OperationState s) override {
    steps.emplace_back(ticks, s);
    onStep(s);
  }
  void RowUnanswered(TransferBatch b) override { unanswered.push_back(b); }

  void Reply(void (OperationController::*handler)(FieldReader&), const char* fields) {
    FieldReader r(fields);
    (c.*handler)(r);
  }
  void Tick(int n = 1) { loop.Advance(1000 * n); }
  // A step that sends a write-back and waits for its answer.
  void StepSends(OperationState awaiting, int wait) {
    onStep = [this, awaiting, wait](OperationState) {
      c.Start(wait, true);
      c.Await(awaiting, wait);
    };
  }
};

TEST(ControllerTable, TimeOutsAndRepliesByState) {
  using S = OperationState;
  using E = ControllerEvent;
  using A = ControllerAction;
  using B = TransferBatch;
  const struct {
    S from;
    E event;
    B batch;
    A action;
    S to;
  } cases[] = {
      {S::ConfigReceived, E::TickPending, B::None, A::RunStep, S::ConfigReceived},
      {S::UploadNext, E::TickExpired, B::Upload, A::RunStep, S::UploadNext},
      {S::AwaitSetConfigure, E::TickPending, B::None, A::None, S::AwaitSetConfigure},
      {S::AwaitSetConfigure, E::TickExpired, B::None, A::NoResponseBusyOff, S::Idle},
      {S::AwaitSetUsm, E::TickExpired, B::Upgrade, A::NoResponse, S::Idle},
      {S::AwaitUpgradeReply, E::TickExpired, B::None, A::NoResponseLan, S::Idle},
      {S::AwaitUpgradeReply, E::TickExpired, B::Upgrade, A::RowUnanswered, S::UpgradeNext},
      {S::AwaitUpgradeReply, E::TickExpired, B::Upload, A::RowUnanswered, S::UploadNext},
      {S::AwaitUpgradeReply, E::TickPending, B::Upgrade, A::None, S::AwaitUpgradeReply},
      {S::AwaitSetUsm, E::UpgradeAccepted, B::None, A::None, S::Idle},
      {S::UpgradeNext, E::SetConfigureOk, B::Upgrade, A::UpdateOk, S::Idle},
      {S::AwaitSetUsm, E::SetUsmOk, B::None, A::UsmUpdateOk, S::Idle},
      {S::AwaitSetConfigure, E::SetUsmOk, B::None, A::UsmUpdateReported, S::AwaitSetConfigure},
      {S::AwaitUpgradeReply, E::AccountRefused, B::Upgrade, A::Stop, S::Idle},
      {S::Idle, E::TickExpired, B::None, A::None, S::Idle},
  };
  for (const auto& k : cases) {
    const Transition t = Next(k.from, k.event, k.batch);
    EXPECT_EQ(t.action, k.action) << int(k.from) << " " << int(k.event);
    EXPECT_EQ(t.to, k.to) << int(k.from) << " " << int(k.event);
  }
}

TEST(Controller, AnUnansweredRequestEndsSilentlyAfterItsTicks) {
  Harness h;
  h.c.Start(3, true);
  h.Tick(2);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_TRUE(h.outcomes.empty());
  EXPECT_EQ(h.c.State(), OperationState::Idle);
}

TEST(Controller, SetConfigureAnsweredOkAfterFourTicks) {
  Harness h;
  h.StepSends(OperationState::AwaitSetConfigure, 10);
  h.c.Received(OperationState::ConfigReceived);
  h.c.Start(3, true);
  h.Tick();  // the step sends SetConfigure
  ASSERT_EQ(h.steps.size(), 1u);
  h.Tick(4);
  h.Reply(&OperationController::OnSetConfigureReply, "OK\t");
  EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{5, Outcome::UpdateOk}}));
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  h.Tick(10);  // the later ticks only count down and stop the timer
  EXPECT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.timer, 0u);
}

TEST(Controller, WriteBacksWithoutAnswerWarnOnTheirLastTick) {
  const struct {
    OperationState awaiting;
    int wait;
  } cases[] = {{OperationState::AwaitSetConfigure, 10}, {OperationState::AwaitSetUsm, 5}};
  for (const auto& k : cases) {
    Harness h;
    h.StepSends(k.awaiting, k.wait);
    h.c.Received(OperationState::ConfigReceived);
    h.c.Start(3, true);
    h.Tick();
    h.Tick(k.wait - 1);
    EXPECT_TRUE(h.outcomes.empty());
    h.Tick();
    EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{1 + k.wait, Outcome::NoResponse}}));
    EXPECT_FALSE(h.busy);
    EXPECT_EQ(h.c.State(), OperationState::Idle);
  }
}

TEST(Controller, ASingleUpgradeWithoutAnswerGivesTheLongMessageOnTheFifteenthTick) {
  Harness h;
  h.onStep = [&](OperationState) { h.c.Await(OperationState::AwaitUpgradeReply, 15); };
  h.c.ArmTransfer(TransferBatch::None, true);
  h.Tick();  // the command goes out and busy ends with the countdown of 1
  EXPECT_FALSE(h.busy);
  h.Tick(14);
  EXPECT_TRUE(h.outcomes.empty());
  h.Tick();
  EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{16, Outcome::NoResponseLan}}));
  h.Tick(3);
  EXPECT_EQ(h.outcomes.size(), 1u);
}

TEST(Controller, UpgradeOkStopsTheWait) {
  Harness h;
  h.onStep = [&](OperationState) { h.c.Await(OperationState::AwaitUpgradeReply, 15); };
  h.c.ArmTransfer(TransferBatch::None, true);
  h.Tick();
  h.Reply(&OperationController::OnUpgradeReply, "OK\t");
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  h.Tick(20);
  EXPECT_TRUE(h.outcomes.empty());  // no time-out after the card's OK
}

TEST(Controller, ErrorTwoEndsThePendingOperation) {
  Harness h;
  h.c.Start(3, true);
  h.Tick();
  h.Reply(&OperationController::OnErrorReply, "2\t");
  EXPECT_EQ(h.outcomes.back().second, Outcome::AccountMismatched);
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  EXPECT_EQ(h.c.Countdown(), 0);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_EQ(h.outcomes.size(), 1u);
}

TEST(Controller, ErrorOneOnlyTellsAndTheTimeOutStillFollows) {
  Harness h;
  h.StepSends(OperationState::AwaitSetConfigure, 10);
  h.c.Received(OperationState::ConfigReceived);
  h.c.Start(3, true);
  h.Tick();
  h.Reply(&OperationController::OnErrorReply, "1\t");
  EXPECT_EQ(h.outcomes.back().second, Outcome::PacketFormatMismatched);
  EXPECT_EQ(h.c.State(), OperationState::AwaitSetConfigure);
  h.Tick(10);
  EXPECT_EQ(h.outcomes.back().second, Outcome::NoResponse);
  h.Reply(&OperationController::OnErrorReply, "9\t");  // any other code: nothing
  h.Reply(&OperationController::OnErrorReply, "2");    // no tab: not a field
  EXPECT_EQ(h.outcomes.size(), 2u);
}

TEST(Controller, ABatchRowThatTimesOutMovesToTheNextRowOnTheNextTick) {
  Harness h;
  h.onStep = [&](OperationState) { h.c.Await(OperationState::AwaitUpgradeReply, 5); };
  h.c.ArmTransfer(TransferBatch::Upload, false);
  h.Tick();
  h.Tick(5);
  EXPECT_EQ(h.unanswered, std::vector<TransferBatch>{TransferBatch::Upload});
  EXPECT_EQ(h.c.State(), OperationState::UploadNext);
  h.Tick();
  EXPECT_EQ(h.steps.size(), 2u);
  EXPECT_EQ(h.steps.back(), std::make_pair(7, OperationState::UploadNext));
}

}  // namespace
}  // namespace corvane
