#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "dialogs/AboutDlg.h"
#include "devices/DeviceList.h"
#include "app/OperationHub.h"
#include "wire/Framing.h"
#include "app/ConfigUploadJob.h"
#include "app/FirmwareUpgradeJob.h"

namespace corvane {
namespace {

// The request's text: the encoding fills its last group with zero bytes.
std::string Text(std::string_view encoded) {
  std::string t = test::Decode(std::string(encoded));
  return t.substr(0, t.find('\0'));
}

// The two transfer jobs alone on the virtual clock, with a fake endpoint
// that records what each card was told and a fake TFTP gate.
struct Fixture : IControllerHost, test::ControllerTimer, IDeviceEndpoint, ITransferGate {
  test::Headless h;
  test::TempDir dir;
  CAboutDlg owner{h.windows, nullptr};
  OperationController c{*this};
  DeviceList rows;
  OperationContext ctx{c, rows, *this, *this};
  FirmwareUpgradeJob upgrade{ctx, owner};
  ConfigUploadJob upload{ctx, owner};
  std::vector<std::pair<int, std::string>> sent;  // (tick, "address|decoded text")
  std::map<std::uint32_t, std::string> authorized;
  std::string firmware = dir.File("fw.bin");
  int forgotten = 0;
  std::vector<std::string> events;  // "kind card[ code]"

  Fixture() {
    std::ofstream(firmware) << "123456789";
    for (TransferJob* job : {static_cast<TransferJob*>(&upgrade), static_cast<TransferJob*>(&upload)}) {
      job->onEvent = [this](const TransferEvent& e) {
        static const char* kinds[] = {"commanded", "accepted", "completed", "unanswered", "refused", "abandoned",
                                      "finished"};
        events.push_back(std::string(kinds[e.kind]) + (e.card.empty() ? "" : " " + e.card) +
                         (e.code ? std::string(" ") + e.code : ""));
      };
    }
  }
  // The TFTP server's effects and an "Error" reply, routed as the hub does.
  void Accepted(std::uint32_t ip, const std::string& name) {
    if (!upgrade.OnTransferAccepted(ip, name)) upload.OnTransferAccepted(ip, name);
  }
  void Completed(std::uint32_t ip) {
    if (!upgrade.OnTransferCompleted(ip)) upload.OnTransferCompleted(ip);
  }
  void Error(std::uint32_t ip, const std::string& code) {
    upgrade.OnErrorReply(ip, code[0]);
    upload.OnErrorReply(ip, code[0]);
    const std::string text = code + "\t";
    FieldReader reply(text);
    c.OnErrorReply(reply);
  }

  // IControllerHost: the hub's routing, in miniature.
  void EnableCommands(bool) override {}
  void StartControllerTimer() override { StartTimer1(h.loop, [this] { c.OnControllerTick(); }); }
  void StopControllerTimer() override { StopTimer1(h.loop); }
  void Report(Outcome o) override {
    if (o == Outcome::NoResponseLan) upgrade.OnUnanswered();
    owner.MessageBox(Present(o).text, Present(o).title);
  }
  void RunStep(OperationState s) override { s == OperationState::UpgradeNext ? upgrade.Step() : upload.Step(); }
  void RowUnanswered(TransferBatch b) override {
    b == TransferBatch::Upgrade ? upgrade.OnRowUnanswered() : upload.OnRowUnanswered();
  }
  // IDeviceEndpoint
  bool SendToDevice(std::string_view, const std::string&, Peer) override { return false; }
  bool SendStraightToDevice(std::string_view encoded, const std::string& card, Peer peer) override {
    EXPECT_EQ(peer, Peer::Transfer);
    sent.emplace_back(ticks, card + "|" + Text(encoded));
    return true;
  }
  void ExpectFrom(Peer, std::uint32_t) override {}
  void Forget(Peer) override { ++forgotten; }
  // ITransferGate
  void Authorize(std::uint32_t ip, const std::string& name) override { authorized[ip] = name; }
  void Revoke(std::uint32_t ip) override { authorized.erase(ip); }

  int AddRow(const std::string& ip, const std::string& password, bool checked) {
    const int row = rows.AppendEntered(ip, "acct" + std::to_string(rows.Count()), password);
    rows.SetChecked(row, checked);
    return row;
  }
  void Tick(int n = 1) { h.loop.Advance(1000 * n); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> m;
    for (const auto& r : h.windows.messages) m.push_back(r.text);
    return m;
  }
};

constexpr std::uint32_t Ip(int a, int b, int c, int d) { return std::uint32_t(a << 24 | b << 16 | c << 8 | d); }

TEST(FirmwareUpgradeJob, BatchServesCheckedRowsWithTheAccountRuleAndSkipsASilentCard) {
  Fixture f;
  f.AddRow("010.000.000.001", "own", true);  // its own account and password
  f.AddRow("010.000.000.002", "", true);     // silent; no password: the batch's
  f.AddRow("010.000.000.003", "", false);    // not checked
  f.AddRow("010.000.000.004", "", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {"batch", "secret"});
  f.Tick();
  EXPECT_EQ(f.authorized, (std::map<std::uint32_t, std::string>{{Ip(10, 0, 0, 1), "fw.bin"}}));
  EXPECT_TRUE(f.upgrade.OnTransferCompleted(Ip(10, 0, 0, 1)));
  f.Tick();      // row 1, which never answers
  f.Tick(15);    // its time-out moves the cursor on
  EXPECT_TRUE(f.authorized.count(Ip(10, 0, 0, 1)) == 0 && f.authorized.count(Ip(10, 0, 0, 2)) == 0);
  f.Tick();      // row 3
  EXPECT_TRUE(f.upgrade.OnTransferCompleted(Ip(10, 0, 0, 4)));
  f.Tick();
  EXPECT_EQ(f.sent, (std::vector<std::pair<int, std::string>>{
                        {1, "010.000.000.001|Corvane\tUpgrade\tacct0\town\tfw.bin\t-873187034\t"},
                        {2, "010.000.000.002|Corvane\tUpgrade\tbatch\tsecret\tfw.bin\t-873187034\t"},
                        {18, "010.000.000.004|Corvane\tUpgrade\tbatch\tsecret\tfw.bin\t-873187034\t"}}));
  const char* marks[] = {"Done", "no response", "", "Done"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(f.rows.Text(row, ColUpgrade), marks[row]);
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kUpgradeCompleted});
  EXPECT_EQ(f.c.State(), OperationState::Idle);
}

TEST(FirmwareUpgradeJob, ACompletionFromAnotherCardIsNotThisRowsDone) {
  Fixture f;
  f.AddRow("010.000.000.001", "a", true);
  f.AddRow("010.000.000.002", "b", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  EXPECT_FALSE(f.upgrade.OnTransferCompleted(Ip(10, 0, 0, 2)));
  EXPECT_EQ(f.rows.Text(0, ColUpgrade), "");
  EXPECT_EQ(f.c.State(), OperationState::AwaitUpgradeReply);
}

TEST(FirmwareUpgradeJob, ASingleUpgradeUsesTheRowsOwnEmptyPasswordAndTellsOfItsCompletion) {
  Fixture f;
  const int row = f.AddRow("010.000.000.001", "", false);
  ASSERT_TRUE(f.upgrade.StartSingle(row, f.firmware, "fw.bin"));
  f.Tick();
  ASSERT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.sent[0].second, "010.000.000.001|Corvane\tUpgrade\tacct0\t\tfw.bin\t-873187034\t");
  EXPECT_TRUE(f.upgrade.OnTransferCompleted(Ip(10, 0, 0, 1)));
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kUploadSuccessful});
}

// The card is captured when the operation starts: rows that discovery
// appends (and selects) or rows the user removes before the first tick do
// not redirect it; a card whose row is gone is sent nothing.
TEST(FirmwareUpgradeJob, TheCapturedCardIsCommandedWhateverHappensToTheList) {
  const struct {
    const char* name;
    std::function<void(Fixture&)> change;
    const char* commanded;  // nullptr: nothing sent
  } cases[] = {
      {"discovery appends and selects a row",
       [](Fixture& f) { f.rows.AppendDiscovered("198.18.0.99"); }, "198.018.000.020"},
      {"a row before it is removed", [](Fixture& f) { f.rows.Remove(0); }, "198.018.000.020"},
      {"its own row is removed", [](Fixture& f) { f.rows.Remove(1); }, nullptr},
  };
  for (const auto& k : cases) {
    Fixture f;
    f.AddRow("198.018.000.010", "a", false);
    const int row = f.AddRow("198.018.000.020", "b", false);
    ASSERT_TRUE(f.upgrade.StartSingle(row, f.firmware, "fw.bin"));
    k.change(f);
    f.Tick();
    if (!k.commanded) {
      EXPECT_TRUE(f.sent.empty()) << k.name;
      EXPECT_EQ(f.c.State(), OperationState::Idle) << k.name;
      continue;
    }
    ASSERT_EQ(f.sent.size(), 1u) << k.name;
    EXPECT_EQ(f.sent[0].second.substr(0, 15), k.commanded) << k.name;
  }
}

// "Error" 2 from the card being waited for ends the batch there (no later
// row, no completion message) and takes its permission to fetch; "Error" 1
// leaves the wait to its time-out.
TEST(FirmwareUpgradeJob, ErrorTwoEndsTheBatchAndRevokesTheCard) {
  Fixture f;
  f.AddRow("010.000.000.001", "a", true);
  f.AddRow("010.000.000.002", "b", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  f.Error(Ip(10, 0, 0, 1), "1");
  EXPECT_EQ(f.authorized.count(Ip(10, 0, 0, 1)), 1u);
  EXPECT_EQ(f.c.State(), OperationState::AwaitUpgradeReply);
  f.Error(Ip(10, 0, 0, 1), "2");
  EXPECT_TRUE(f.authorized.empty());
  f.Tick(30);
  EXPECT_EQ(f.sent.size(), 1u);
  EXPECT_EQ(f.Messages(), (std::vector<std::string>{"Packet format mismatched.", "Account or Password mismatched."}));
  EXPECT_EQ(f.timer, 0u);
  EXPECT_EQ(f.events, (std::vector<std::string>{"commanded 010.000.000.001", "refused 010.000.000.001 1",
                                                "refused 010.000.000.001 2"}));
  EXPECT_EQ(f.rows.Text(0, ColUpgrade), "refused");
  EXPECT_EQ(f.rows.Text(1, ColUpgrade), "");  // never commanded
}

// A card that answers "Error" 1 and never fetches is marked "refused" once
// its wait runs out; the batch goes on, and a card commanded afresh starts unrefused.
TEST(FirmwareUpgradeJob, AnErrorOneRowIsMarkedRefusedAndTheNextIsNot) {
  Fixture f;
  f.AddRow("010.000.000.001", "a", true);
  f.AddRow("010.000.000.002", "b", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  f.Error(Ip(10, 0, 0, 1), "1");
  f.Tick(15);
  f.Tick();  // row 1, silent
  f.Tick(15);
  f.Tick();
  EXPECT_EQ(f.sent.size(), 2u);
  EXPECT_EQ(f.rows.Text(0, ColUpgrade), "refused");
  EXPECT_EQ(f.rows.Text(1, ColUpgrade), "no response");
}

// The account rule: a batch serves a row without a stored password with the
// batch account and password; every other row, and a single upgrade's row
// with an empty password too, gets its own.
TEST(FirmwareUpgradeJob, TheAccountRule) {
  const struct {
    bool batch;
    const char* stored;
    const char* sent;  // account and password fields
  } cases[] = {
      {true, "own", "acct0\town"},
      {true, "", "batch\tsecret"},
      {false, "own", "acct0\town"},
      {false, "", "acct0\t"},
  };
  for (const auto& k : cases) {
    Fixture f;
    const int row = f.AddRow("010.000.000.001", k.stored, true);
    if (k.batch) f.upgrade.StartBatch(f.firmware, "fw.bin", {"batch", "secret"});
    else f.upgrade.StartSingle(row, f.firmware, "fw.bin");
    f.Tick();
    ASSERT_EQ(f.sent.size(), 1u);
    EXPECT_EQ(f.sent[0].second, std::string("010.000.000.001|Corvane\tUpgrade\t") + k.sent + "\tfw.bin\t-873187034\t")
        << k.batch << " " << k.stored;
  }
}

// Mend: a lost "OK". The wait ends when the server accepts the commanded
// card's request for the commanded name, so a fetch longer than 15 ticks
// is neither reported unanswered nor overtaken by the next card, and its
// completion marks its own row.
TEST(FirmwareUpgradeJob, TheFetchOfTheCommandedNameEndsTheWaitAsTheOkDoes) {
  {
    Fixture f;  // single: no "No response..." before "Upload successful!"
    const int row = f.AddRow("010.000.000.001", "a", false);
    f.upgrade.StartSingle(row, f.firmware, "fw.bin");
    f.Tick();
    f.Accepted(Ip(10, 0, 0, 1), "fw.bin");
    EXPECT_EQ(f.c.State(), OperationState::Idle);
    EXPECT_GE(f.forgotten, 1);  // a late "OK" is no longer taken
    f.Tick(40);
    f.Completed(Ip(10, 0, 0, 1));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kUploadSuccessful});
  }
  {
    Fixture f;  // batch: the second card waits for the first one's completion
    f.AddRow("010.000.000.001", "a", true);
    f.AddRow("010.000.000.002", "b", true);
    f.upgrade.StartBatch(f.firmware, "fw.bin", {});
    f.Tick();
    f.Accepted(Ip(10, 0, 0, 1), "fw.bin");
    f.Tick(40);
    EXPECT_EQ(f.sent.size(), 1u);
    f.Completed(Ip(10, 0, 0, 1));
    EXPECT_EQ(f.rows.Text(0, ColUpgrade), "Done");
    EXPECT_EQ(f.rows.Text(1, ColUpgrade), "");
    f.Tick();
    ASSERT_EQ(f.sent.size(), 2u);
    EXPECT_EQ(f.sent[1].second.substr(0, 15), "010.000.000.002");
  }
  {
    Fixture f;  // another card, or another name: the wait goes on to its time-out
    const int row = f.AddRow("010.000.000.001", "a", false);
    f.upgrade.StartSingle(row, f.firmware, "fw.bin");
    f.Tick();
    f.Accepted(Ip(10, 0, 0, 2), "fw.bin");
    f.Accepted(Ip(10, 0, 0, 1), "snmp.ini");
    EXPECT_EQ(f.c.State(), OperationState::AwaitUpgradeReply);
    f.Tick(15);
    EXPECT_EQ(f.Messages(), std::vector<std::string>{kNoResponseLan});
  }
}

// Mend: a card whose wait runs out may no longer fetch, single or batch.
TEST(FirmwareUpgradeJob, ACardThatTimesOutIsNoLongerServed) {
  Fixture f;
  const int row = f.AddRow("010.000.000.001", "a", true);
  f.upgrade.StartSingle(row, f.firmware, "fw.bin");
  f.Tick();
  EXPECT_EQ(f.authorized.count(Ip(10, 0, 0, 1)), 1u);
  f.Tick(15);
  EXPECT_TRUE(f.authorized.empty());
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kNoResponseLan});
  f.upload.StartBatch(f.dir.File("snmp.ini"), "snmp.ini", {});
  f.Tick();
  EXPECT_EQ(f.authorized, (std::map<std::uint32_t, std::string>{{Ip(10, 0, 0, 1), "snmp.ini"}}));
  f.Tick(5);
  EXPECT_TRUE(f.authorized.empty());
}

// Mend: the completion marks the row of the card that completed, wherever
// the list has moved it, and an abandoned transfer ends the batch, its row
// marked "interrupted".
TEST(FirmwareUpgradeJob, CompletionMarksTheCompletingCardsRowAndAbandonmentEndsTheBatch) {
  Fixture f;
  f.AddRow("010.000.000.009", "x", false);
  f.AddRow("010.000.000.001", "a", true);
  f.AddRow("010.000.000.002", "b", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  f.Accepted(Ip(10, 0, 0, 1), "fw.bin");
  f.rows.Remove(0);  // the user removes a row above it while it fetches
  f.Completed(Ip(10, 0, 0, 1));
  EXPECT_EQ(f.rows.Text(0, ColUpgrade), "Done");
  EXPECT_EQ(f.rows.Text(1, ColUpgrade), "");
  f.Tick();
  f.Accepted(Ip(10, 0, 0, 2), "fw.bin");
  EXPECT_TRUE(f.upgrade.OnTransferAbandoned(Ip(10, 0, 0, 2)));
  EXPECT_TRUE(f.authorized.empty());
  f.Tick(30);
  EXPECT_EQ(f.rows.Text(1, ColUpgrade), "interrupted");
  EXPECT_TRUE(f.Messages().empty());  // no completion message: the batch stopped
  EXPECT_EQ(f.sent.size(), 2u);
}

// A card that answers "OK" and never fetches stops the batch silently.
TEST(FirmwareUpgradeJob, AnOkWithoutAFetchStopsTheBatchSilently) {
  Fixture f;
  f.AddRow("010.000.000.001", "a", true);
  f.AddRow("010.000.000.002", "b", true);
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  FieldReader ok("OK\t");
  f.c.OnUpgradeReply(ok);
  f.Tick(60);
  EXPECT_EQ(f.sent.size(), 1u);
  EXPECT_TRUE(f.Messages().empty());
  EXPECT_EQ(f.c.State(), OperationState::Idle);
}

TEST(TransferJobs, BatchesWithNoCheckedRowCompleteOnTheFirstTickWithoutSending) {
  Fixture f;
  f.AddRow("010.000.000.001", "", false);
  bool progressClosed = false;
  f.upload.closeProgress = [&] { progressClosed = true; };
  f.upgrade.StartBatch(f.firmware, "fw.bin", {});
  f.Tick();
  f.upload.StartBatch(f.dir.File("snmp.ini"), "snmp.ini", {});
  f.Tick();
  EXPECT_TRUE(f.sent.empty());
  EXPECT_EQ(f.Messages(), (std::vector<std::string>{kUpgradeCompleted, kUploadCompleted}));
  EXPECT_TRUE(progressClosed);
}

TEST(ConfigUploadJob, WaitsFiveTicksPerCardAndMarksColumnEight) {
  Fixture f;
  f.AddRow("010.000.000.001", "", true);
  f.AddRow("010.000.000.002", "pw", true);
  f.upload.StartBatch(f.dir.File("configure.ini"), "configure.ini", {"admin", "x"});
  f.Tick();  // row 0: silent
  f.Tick(5);
  f.Tick();  // row 1
  EXPECT_TRUE(f.upload.OnTransferCompleted(Ip(10, 0, 0, 2)));
  f.Tick();
  EXPECT_EQ(f.sent, (std::vector<std::pair<int, std::string>>{
                        {1, "010.000.000.001|Corvane\tUpgrade\tadmin\tx\tconfigure.ini\t"},
                        {7, "010.000.000.002|Corvane\tUpgrade\tacct1\tpw\tconfigure.ini\t"}}));
  EXPECT_EQ(f.rows.Text(0, ColConfigure), "no response");
  EXPECT_EQ(f.rows.Text(1, ColConfigure), "Done");
  EXPECT_EQ(f.Messages(), std::vector<std::string>{kUploadCompleted});
}

}  // namespace
}  // namespace corvane
