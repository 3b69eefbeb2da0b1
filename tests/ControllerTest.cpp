// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "operations/OperationController.h"
#include "platform/VirtualEventLoop.h"

namespace corvane {
namespace {

// The controller alone on the virtual clock: timer 1 drives it; steps and
// outcomes are recorded with the tick they happened on. The events stand in
// for what the hub's operations report.
struct Harness : IControllerHost, test::ControllerTimer {
  VirtualEventLoop loop;
  OperationController c{*this};
  bool busy = false;
  int waitsStopped = 0;
  std::vector<std::pair<int, Outcome>> outcomes;
  std::vector<std::pair<int, OperationState>> steps;
  std::vector<TransferBatch> unanswered;
  // By default a step opens its dialog, which the user leaves at once.
  std::function<void(OperationState)> onStep = [this](OperationState) { c.On(ControllerEvent::DialogOpening); };
  // Before each tick of the controller, as the hub reports a running sweep.
  std::function<void()> beforeTick;

  void EnableCommands(bool enable) override { busy = !enable; }
  void StartControllerTimer() override {
    StartTimer1(loop, [this] {
      if (beforeTick) beforeTick();
      c.OnControllerTick();
    });
  }
  void StopControllerTimer() override { StopTimer1(loop); }
  void Report(Outcome o) override { outcomes.emplace_back(ticks, o); }
  void RunStep(OperationState s) override {
    steps.emplace_back(ticks, s);
    onStep(s);
  }
  void RowUnanswered(TransferBatch b) override { unanswered.push_back(b); }
  void WaitsStopped() override { ++waitsStopped; }

  void Error(const char* fields) {
    FieldReader r(fields);
    c.OnErrorReply(r);
  }
  void Tick(int n = 1) { loop.Advance(1000 * n); }
  // A step that sends a write-back and waits for its answer.
  void StepSends(ControllerEvent sent) {
    onStep = [this, sent](OperationState) { c.On(sent); };
  }
};

TEST(ControllerTable, TransitionsByStateEventAndBatch) {
  using S = OperationState;
  using E = ControllerEvent;
  using A = ControllerAction;
  using B = TransferBatch;
  constexpr int keep = kKeepCountdown;
  const struct {
    S from;
    E event;
    B batch;
    A action;
    S to;
    int countdown;
    Busy busy;
  } cases[] = {
      // Ticks.
      {S::ConfigReceived, E::TickPending, B::None, A::RunStep, S::ConfigReceived, keep, Busy::Keep},
      {S::UploadNext, E::TickExpired, B::Upload, A::RunStep, S::UploadNext, keep, Busy::Keep},
      {S::AwaitSetConfigure, E::TickPending, B::None, A::None, S::AwaitSetConfigure, keep, Busy::Keep},
      {S::AwaitSetConfigure, E::TickExpired, B::None, A::NoResponse, S::Idle, keep, Busy::Off},
      {S::AwaitSetUsm, E::TickExpired, B::Upgrade, A::NoResponse, S::Idle, keep, Busy::Keep},
      {S::AwaitUpgradeReply, E::TickExpired, B::None, A::NoResponseLan, S::Idle, keep, Busy::Keep},
      {S::AwaitUpgradeReply, E::TickExpired, B::Upgrade, A::RowUnanswered, S::UpgradeNext, 1, Busy::Keep},
      {S::AwaitUpgradeReply, E::TickExpired, B::Upload, A::RowUnanswered, S::UploadNext, 1, Busy::Keep},
      {S::AwaitUpgradeReply, E::TickPending, B::Upgrade, A::None, S::AwaitUpgradeReply, keep, Busy::Keep},
      {S::Idle, E::TickExpired, B::None, A::None, S::Idle, keep, Busy::Keep},
      // Starters.
      {S::AwaitSetUsm, E::WindowOpened, B::None, A::None, S::Idle, keep, Busy::Keep},
      {S::Idle, E::DiscoverPressed, B::None, A::None, S::Idle, 3, Busy::On},
      {S::Idle, E::ConfigurePressed, B::None, A::None, S::Idle, 3, Busy::On},
      {S::Idle, E::UsmRequested, B::None, A::None, S::Idle, 5, Busy::Keep},
      {S::Idle, E::UpgradeArmed, B::Upload, A::None, S::UpgradeNext, 1, Busy::On},
      {S::Idle, E::BatchUploadArmed, B::None, A::None, S::UploadNext, 1, Busy::On},
      // What the operations' steps report.
      {S::Idle, E::SweepRunning, B::None, A::HoldCountdown, S::Idle, keep, Busy::Keep},
      {S::Idle, E::SweepEnded, B::None, A::None, S::Idle, 3, Busy::Keep},
      {S::Idle, E::ConfigureReplied, B::None, A::None, S::ConfigReceived, keep, Busy::Keep},
      {S::Idle, E::UsmReplied, B::None, A::None, S::UsmReceived, keep, Busy::Keep},
      {S::ConfigReceived, E::DialogOpening, B::None, A::None, S::Idle, keep, Busy::Keep},
      {S::UsmReceived, E::DialogOpening, B::None, A::None, S::Idle, keep, Busy::Keep},
      {S::Idle, E::SetConfigureSent, B::None, A::None, S::AwaitSetConfigure, 10, Busy::On},
      {S::Idle, E::SetUsmSent, B::None, A::None, S::AwaitSetUsm, 5, Busy::Keep},
      {S::Idle, E::ResetSent, B::None, A::None, S::Idle, keep, Busy::Off},
      {S::UpgradeNext, E::FirmwareCommanded, B::Upgrade, A::None, S::AwaitUpgradeReply, 15, Busy::Keep},
      {S::UploadNext, E::ConfigFileCommanded, B::Upload, A::None, S::AwaitUpgradeReply, 5, Busy::Keep},
      {S::UpgradeNext, E::NothingToCommand, B::Upgrade, A::None, S::Idle, keep, Busy::Keep},
      {S::AwaitUpgradeReply, E::FetchStarted, B::None, A::None, S::Idle, keep, Busy::Keep},
      {S::AwaitSetConfigure, E::FetchStarted, B::None, A::None, S::AwaitSetConfigure, keep, Busy::Keep},
      {S::Idle, E::RowDone, B::Upgrade, A::None, S::UpgradeNext, 1, Busy::Keep},
      {S::Idle, E::RowDone, B::Upload, A::None, S::UploadNext, 1, Busy::Keep},
      {S::Idle, E::RowDone, B::None, A::None, S::Idle, keep, Busy::Keep},
      // Replies.
      {S::AwaitSetUsm, E::UpgradeAccepted, B::None, A::None, S::Idle, keep, Busy::Keep},
      {S::UpgradeNext, E::SetConfigureOk, B::Upgrade, A::UpdateOk, S::Idle, keep, Busy::Off},
      {S::AwaitSetConfigure, E::SetConfigureOther, B::None, A::None, S::AwaitSetConfigure, keep, Busy::Off},
      {S::AwaitSetUsm, E::SetUsmOk, B::None, A::UsmUpdateOk, S::Idle, keep, Busy::Off},
      {S::AwaitSetConfigure, E::SetUsmOk, B::None, A::UsmUpdateOk, S::AwaitSetConfigure, keep, Busy::Keep},
      {S::AwaitSetUsm, E::SetUsmOther, B::None, A::None, S::AwaitSetUsm, keep, Busy::Off},
      {S::AwaitUpgradeReply, E::AccountRefused, B::Upgrade, A::Stop, S::Idle, keep, Busy::Keep},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << "state " << int(k.from) << " event " << int(k.event) << " batch "
                                      << int(k.batch));
    const Transition t = Next(k.from, k.event, k.batch);
    EXPECT_EQ(t.action, k.action);
    EXPECT_EQ(t.to, k.to);
    EXPECT_EQ(t.countdown, k.countdown);
    EXPECT_EQ(t.busy, k.busy);
  }
  // Only the transfer starters name the running transfer's kind.
  const struct {
    E event;
    bool sets;
    B batch;
  } kinds[] = {{E::UpgradeArmed, true, B::None},
               {E::BatchUpgradeArmed, true, B::Upgrade},
               {E::BatchUploadArmed, true, B::Upload},
               {E::ConfigurePressed, false, B::None},
               {E::FirmwareCommanded, false, B::None},
               {E::RowDone, false, B::None}};
  for (const auto& k : kinds) {
    const Transition t = Next(S::Idle, k.event, B::Upload);
    EXPECT_EQ(t.setsBatch, k.sets) << int(k.event);
    if (k.sets) {
      EXPECT_EQ(t.batch, k.batch) << int(k.event);
    }
  }
}

TEST(Controller, AnUnansweredRequestEndsSilentlyAfterItsTicks) {
  Harness h;
  h.c.On(ControllerEvent::ConfigurePressed);
  h.Tick(2);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_TRUE(h.outcomes.empty());
  EXPECT_EQ(h.c.State(), OperationState::Idle);
}

// The Configure reply makes the next tick run the step (the dialog); the
// step's SetConfigure then waits ten ticks.
TEST(Controller, SetConfigureAnsweredOkAfterFourTicks) {
  Harness h;
  h.StepSends(ControllerEvent::SetConfigureSent);
  h.c.On(ControllerEvent::ConfigurePressed);
  h.c.On(ControllerEvent::ConfigureReplied);
  EXPECT_EQ(h.c.State(), OperationState::ConfigReceived);
  h.Tick();  // the step sends SetConfigure
  ASSERT_EQ(h.steps, (std::vector<std::pair<int, OperationState>>{{1, OperationState::ConfigReceived}}));
  EXPECT_EQ(h.c.Countdown(), 10);
  h.Tick(4);
  h.c.On(ControllerEvent::SetConfigureOk);
  EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{5, Outcome::UpdateOk}}));
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  h.Tick(10);  // the later ticks only count down and stop the timer
  EXPECT_EQ(h.outcomes.size(), 1u);
  EXPECT_EQ(h.timer, 0u);
}

TEST(Controller, WriteBacksWithoutAnswerWarnOnTheirLastTick) {
  const struct {
    ControllerEvent sent;
    OperationState awaiting;
    int wait;
  } cases[] = {{ControllerEvent::SetConfigureSent, OperationState::AwaitSetConfigure, 10},
               {ControllerEvent::SetUsmSent, OperationState::AwaitSetUsm, 5}};
  for (const auto& k : cases) {
    Harness h;
    h.StepSends(k.sent);
    h.c.On(ControllerEvent::ConfigurePressed);
    h.c.On(ControllerEvent::ConfigureReplied);
    h.Tick();
    EXPECT_EQ(h.c.State(), k.awaiting);
    h.Tick(k.wait - 1);
    EXPECT_TRUE(h.outcomes.empty());
    h.Tick();
    EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{1 + k.wait, Outcome::NoResponse}}));
    EXPECT_FALSE(h.busy);
    EXPECT_EQ(h.c.State(), OperationState::Idle);
  }
}

// Another word than "OK" ends only the busy state; the wait goes on to its
// time-out.
TEST(Controller, AnotherWordEndsBusyButNotTheWait) {
  Harness h;
  h.c.On(ControllerEvent::SetConfigureSent);
  h.Tick(3);
  h.c.On(ControllerEvent::SetConfigureOther);
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.State(), OperationState::AwaitSetConfigure);
  h.Tick(7);
  EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{10, Outcome::NoResponse}}));
}

// Reset is not answered: busy ends at once, the countdown runs on quietly.
TEST(Controller, ResetEndsBusyAtOnce) {
  Harness h;
  h.c.On(ControllerEvent::ConfigurePressed);
  h.c.On(ControllerEvent::ConfigureReplied);
  h.onStep = [&](OperationState) {
    h.c.On(ControllerEvent::DialogOpening);
    h.c.On(ControllerEvent::ResetSent);
  };
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  EXPECT_EQ(h.c.Countdown(), 2);
  h.Tick(5);
  EXPECT_TRUE(h.outcomes.empty());
  EXPECT_EQ(h.steps.size(), 1u);
  EXPECT_EQ(h.timer, 0u);
}

// A step that opens a dialog sets Idle first: ticks that come while the
// dialog is open find nothing to run.
TEST(Controller, TicksWhileTheStepsDialogIsOpenRunNothing) {
  Harness h;
  h.onStep = [&](OperationState) {
    h.c.On(ControllerEvent::DialogOpening);
    h.Tick(2);  // inside the dialog's loop
  };
  h.c.On(ControllerEvent::ConfigurePressed);
  h.c.On(ControllerEvent::ConfigureReplied);
  h.Tick();
  EXPECT_EQ(h.steps.size(), 1u);
  // The SNMPv3 dialog of the open Configuration dialog: its request keeps
  // the busy state as it is.
  h.onStep = [&](OperationState) { h.c.On(ControllerEvent::DialogOpening); };
  h.c.On(ControllerEvent::UsmRequested);
  EXPECT_EQ(h.c.Countdown(), 5);
  h.c.On(ControllerEvent::UsmReplied);
  h.Tick();
  EXPECT_EQ(h.steps.back(), std::make_pair(4, OperationState::UsmReceived));
  EXPECT_EQ(h.c.State(), OperationState::Idle);
}

// A sweep holds the busy state while it sends; its three ticks start once
// its last datagram went out.
TEST(Controller, ARunningSweepHoldsBusyUntilThreeTicksAfterItsEnd) {
  Harness h;
  int sending = 6;
  h.beforeTick = [&] {
    if (sending > 0 && --sending == 0) h.c.On(ControllerEvent::SweepEnded);
    else if (sending > 0) h.c.On(ControllerEvent::SweepRunning);
  };
  h.c.On(ControllerEvent::DiscoverPressed);
  h.Tick(6);
  EXPECT_TRUE(h.busy);
  EXPECT_EQ(h.c.Countdown(), 2);
  h.Tick(1);
  EXPECT_TRUE(h.busy);
  h.Tick(1);
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
}

TEST(Controller, ASingleUpgradeWithoutAnswerGivesTheLongMessageOnTheFifteenthTick) {
  Harness h;
  h.StepSends(ControllerEvent::FirmwareCommanded);
  h.c.On(ControllerEvent::UpgradeArmed);
  EXPECT_TRUE(h.busy);
  h.Tick();  // the command goes out and busy ends with the countdown of 1
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.c.State(), OperationState::AwaitUpgradeReply);
  h.Tick(14);
  EXPECT_TRUE(h.outcomes.empty());
  h.Tick();
  EXPECT_EQ(h.outcomes, (std::vector<std::pair<int, Outcome>>{{16, Outcome::NoResponseLan}}));
  h.Tick(3);
  EXPECT_EQ(h.outcomes.size(), 1u);
}

// The card's "OK", or the server taking its read request, ends the wait.
TEST(Controller, UpgradeOkOrTheFetchStopsTheWait) {
  for (ControllerEvent e : {ControllerEvent::UpgradeAccepted, ControllerEvent::FetchStarted}) {
    Harness h;
    h.StepSends(ControllerEvent::FirmwareCommanded);
    h.c.On(ControllerEvent::UpgradeArmed);
    h.Tick();
    h.c.On(e);
    EXPECT_EQ(h.c.State(), OperationState::Idle);
    h.Tick(20);
    EXPECT_TRUE(h.outcomes.empty()) << int(e);  // no time-out after the card's OK
  }
}

// A batch row done moves to the next row on the next tick; nothing left
// ends the batch.
TEST(Controller, ABatchWalksItsRowsOnePerTick) {
  Harness h;
  int rows = 2;
  h.onStep = [&](OperationState) {
    h.c.On(rows-- > 0 ? ControllerEvent::FirmwareCommanded : ControllerEvent::NothingToCommand);
  };
  h.c.On(ControllerEvent::BatchUpgradeArmed);
  EXPECT_EQ(h.c.Batch(), TransferBatch::Upgrade);
  h.Tick();
  h.Tick(3);
  h.c.On(ControllerEvent::RowDone);
  EXPECT_EQ(h.c.State(), OperationState::UpgradeNext);
  h.Tick();
  EXPECT_EQ(h.c.State(), OperationState::AwaitUpgradeReply);
  h.c.On(ControllerEvent::RowDone);
  h.Tick();
  EXPECT_EQ(h.steps, (std::vector<std::pair<int, OperationState>>{
                         {1, OperationState::UpgradeNext}, {5, OperationState::UpgradeNext}, {6, OperationState::UpgradeNext}}));
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  EXPECT_TRUE(h.unanswered.empty());
  EXPECT_TRUE(h.outcomes.empty());
}

TEST(Controller, ErrorTwoEndsThePendingOperation) {
  Harness h;
  h.c.On(ControllerEvent::ConfigurePressed);
  h.Tick();
  h.Error("2\t");
  EXPECT_EQ(h.outcomes.back().second, Outcome::AccountMismatched);
  EXPECT_EQ(h.c.State(), OperationState::Idle);
  EXPECT_EQ(h.c.Countdown(), 0);
  EXPECT_EQ(h.waitsStopped, 1);
  EXPECT_TRUE(h.busy);
  h.Tick();
  EXPECT_FALSE(h.busy);
  EXPECT_EQ(h.timer, 0u);
  EXPECT_EQ(h.outcomes.size(), 1u);
  h.Error("2\t");  // nothing pending: told, nothing stopped
  EXPECT_EQ(h.outcomes.size(), 2u);
  EXPECT_EQ(h.waitsStopped, 1);
}

TEST(Controller, ErrorOneOnlyTellsAndTheTimeOutStillFollows) {
  Harness h;
  h.StepSends(ControllerEvent::SetConfigureSent);
  h.c.On(ControllerEvent::ConfigurePressed);
  h.c.On(ControllerEvent::ConfigureReplied);
  h.Tick();
  h.Error("1\t");
  EXPECT_EQ(h.outcomes.back().second, Outcome::PacketFormatMismatched);
  EXPECT_EQ(h.c.State(), OperationState::AwaitSetConfigure);
  h.Tick(10);
  EXPECT_EQ(h.outcomes.back().second, Outcome::NoResponse);
  h.Error("9\t");  // any other code: nothing
  h.Error("2");    // no tab: not a field
  EXPECT_EQ(h.outcomes.size(), 2u);
}

TEST(Controller, ABatchRowThatTimesOutMovesToTheNextRowOnTheNextTick) {
  Harness h;
  h.StepSends(ControllerEvent::ConfigFileCommanded);
  h.c.On(ControllerEvent::BatchUploadArmed);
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
