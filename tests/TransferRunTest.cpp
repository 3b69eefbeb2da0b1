// SPDX-License-Identifier: GPL-3.0-or-later
// The window's transfers on the controller's ticks: what each card is
// commanded and when, the account rule, row marks, time-outs, and what the
// TFTP server may serve. The real main window, its buttons and dialogs; the
// server's effects are handed to the window as the server would.
#include <gtest/gtest.h>

#include <fstream>

#include "WindowHarness.h"

namespace corvane {
namespace {

using enum MainWindowIds::Id;
using enum UpgradeIds::Id;
using enum UpgradeAllIds::Id;
using enum ConfigureAllIds::Id;
using test::Ip;

struct TransferRunTest : ::testing::Test, test::MainWindowHarness {
  std::string firmware = dir.File("fw.bin");
  std::string config = dir.File("configure.ini");

  void SetUp() override {
    Open(Options({test::Ethernet("eth0", {{{10, 0, 0, 100}, 8}})}));
    std::ofstream(firmware) << "123456789";
    std::ofstream(config) << "[snmp]";
    dlg->Files() = {firmware, "fw.bin", config, "configure.ini"};
    // The progress window that a fetch opens: the user closes it, the
    // transfer goes on.
    user[IDD_PROGRESS] = [](HeadlessView& v) { v.Escape(); };
  }

  int AddRow(const std::string& ip, const std::string& password, bool checked) {
    const int row = Rows().AppendEntered(ip, "acct" + std::to_string(Rows().Count()), password);
    Rows().SetChecked(row, checked);
    return row;
  }
  // Batch Upgrade or Batch Configuration with the batch account, confirmed.
  void StartBatch(bool firmwareFiles, const std::string& account = "", const std::string& password = "") {
    const int dialog = firmwareFiles ? IDD_UPGRADE_ALL : IDD_CONFIGURE_ALL;
    user[dialog] = [&](HeadlessView& v) {
      v.Type(IDC_ALL_ACCOUNT, account);  // 1010 and 1011 in both
      v.Type(IDC_ALL_PASSWORD, password);
      v.Press(firmwareFiles ? int(IDC_ALL_NOW) : int(IDC_CFGALL_UPLOAD));
      EXPECT_TRUE(v.ended);
    };
    ASSERT_TRUE(View().Press(firmwareFiles ? IDC_BATCH_UPGRADE : IDC_BATCH_CONFIGURATION));
    user.erase(dialog);
  }
  // Upgrade for the card of `row`, confirmed.
  void StartSingle(int row) {
    Rows().Select(row);
    user[IDD_UPGRADE] = [](HeadlessView& v) {
      v.Press(IDC_UPG_NOW);
      EXPECT_TRUE(v.ended);
    };
    ASSERT_TRUE(View().Press(IDC_UPGRADE));
    user.erase(IDD_UPGRADE);
  }
  // The card fetches the whole of `name`.
  void Fetch(std::uint32_t ip, const std::string& name = "fw.bin") {
    Tftp(TftpEffect::Accepted, ip, name);
    Tftp(TftpEffect::Completed, ip);
  }
  void Error(std::uint32_t ip, const std::string& code) { Reply("OmrikWebConfig\tError\t" + code + "\t", ip); }
  bool Authorized(std::uint32_t ip, const std::string& name) {
    return dlg->Tftp().Server().IsAuthorized(ip, name);
  }
  // The Upgrade commands: the tick each went on, where to, and its text.
  std::vector<std::pair<std::int64_t, std::string>> Upgrades() const {
    std::vector<std::pair<std::int64_t, std::string>> u;
    for (const auto& r : sent) {
      EXPECT_EQ(r.command, "Upgrade");
      EXPECT_EQ(r.port, kDevicePort);
      u.emplace_back(r.tick, IPv4ToText(r.ip) + "|" + r.text);
    }
    return u;
  }
  OperationState State() const { return dlg->Controller().State(); }
};

TEST_F(TransferRunTest, ABatchServesCheckedRowsWithTheAccountRuleAndSkipsASilentCard) {
  AddRow("010.000.000.001", "own", true);  // its own account and password
  AddRow("010.000.000.002", "", true);     // silent; no password: the batch's
  AddRow("010.000.000.003", "", false);    // not checked
  AddRow("010.000.000.004", "", true);
  StartBatch(true, "batch", "secret");
  Tick();
  EXPECT_TRUE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 2), "fw.bin") || Authorized(Ip(10, 0, 0, 4), "fw.bin"));
  Fetch(Ip(10, 0, 0, 1));
  Tick();      // row 1, which never answers
  Tick(15);    // its time-out moves the cursor on
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 1), "fw.bin") || Authorized(Ip(10, 0, 0, 2), "fw.bin"));
  Tick();      // row 3
  Fetch(Ip(10, 0, 0, 4));
  Tick();
  EXPECT_EQ(Upgrades(), (std::vector<std::pair<std::int64_t, std::string>>{
                            {1, "10.0.0.1|Corvane\tUpgrade\tacct0\town\tfw.bin\t-873187034\t"},
                            {2, "10.0.0.2|Corvane\tUpgrade\tbatch\tsecret\tfw.bin\t-873187034\t"},
                            {18, "10.0.0.4|Corvane\tUpgrade\tbatch\tsecret\tfw.bin\t-873187034\t"}}));
  const char* marks[] = {"Done", "no response", "", "Done"};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(Rows().Text(row, ColUpgrade), marks[row]);
  EXPECT_EQ(Messages(), std::vector<std::string>{kUpgradeCompleted});
  EXPECT_EQ(State(), OperationState::Idle);
}

TEST_F(TransferRunTest, ACompletionFromAnotherCardIsNotThisRowsDone) {
  AddRow("010.000.000.001", "a", true);
  AddRow("010.000.000.002", "b", true);
  StartBatch(true);
  Tick();
  Fetch(Ip(10, 0, 0, 2));
  EXPECT_EQ(Rows().Text(0, ColUpgrade), "");
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "");
  EXPECT_EQ(State(), OperationState::AwaitUpgradeReply);
}

TEST_F(TransferRunTest, ASingleUpgradeUsesTheRowsOwnEmptyPasswordAndTellsOfItsCompletion) {
  const int row = AddRow("010.000.000.001", "", false);
  StartSingle(row);
  Tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(Upgrades()[0].second, "10.0.0.1|Corvane\tUpgrade\tacct0\t\tfw.bin\t-873187034\t");
  Fetch(Ip(10, 0, 0, 1));
  EXPECT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
  EXPECT_EQ(h.windows.messages[0].title, "Information");
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::None);
}

// The card is captured when the user confirms: rows that discovery appends
// (and selects) or rows the user removes before the first tick do not
// redirect it; a card whose row is gone is sent nothing.
TEST_F(TransferRunTest, TheCapturedCardIsCommandedWhateverHappensToTheList) {
  const struct {
    const char* name;
    std::function<void(DeviceList&)> change;
    const char* commanded;  // nullptr: nothing sent
  } cases[] = {
      {"discovery appends and selects a row", [](DeviceList& rows) { rows.AppendDiscovered("198.18.0.99"); },
       "198.18.0.20"},
      {"a row before it is removed", [](DeviceList& rows) { rows.Remove(0); }, "198.18.0.20"},
      {"its own row is removed", [](DeviceList& rows) { rows.Remove(1); }, nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Tick(20);  // whatever ran before is over
    Rows().Clear();
    sent.clear();
    AddRow("198.018.000.010", "a", false);
    const int row = AddRow("198.018.000.020", "b", false);
    StartSingle(row);
    k.change(Rows());
    Tick();
    if (!k.commanded) {
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(State(), OperationState::Idle);
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(IPv4ToText(sent[0].ip), k.commanded);
    EXPECT_EQ(sent[0].fields.at(0), "acct1");
  }
}

// "Error" 2 from the card being waited for ends the batch there (no later
// row, no completion message) and takes its permission to fetch; "Error" 1
// leaves the wait to its time-out.
TEST_F(TransferRunTest, ErrorTwoEndsTheBatchAndRevokesTheCard) {
  AddRow("010.000.000.001", "a", true);
  AddRow("010.000.000.002", "b", true);
  StartBatch(true);
  Tick();
  Error(Ip(10, 0, 0, 1), "1");
  EXPECT_TRUE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  EXPECT_EQ(State(), OperationState::AwaitUpgradeReply);
  Error(Ip(10, 0, 0, 1), "2");
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  Tick(30);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Packet format mismatched.", "Account or Password mismatched."}));
  EXPECT_FALSE(dlg->HasTimer(kControllerTimer));
  EXPECT_EQ(Rows().Text(0, ColUpgrade), "refused");
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "");  // never commanded
}

// A card that answers "Error" 1 and never fetches is marked "refused" once
// its wait runs out; the batch goes on, and a card commanded afresh starts
// unrefused.
TEST_F(TransferRunTest, AnErrorOneRowIsMarkedRefusedAndTheNextIsNot) {
  AddRow("010.000.000.001", "a", true);
  AddRow("010.000.000.002", "b", true);
  StartBatch(true);
  Tick();
  Error(Ip(10, 0, 0, 1), "1");
  Tick(15);
  Tick();  // row 1, silent
  Tick(15);
  Tick();
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(Rows().Text(0, ColUpgrade), "refused");
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "no response");
}

// The account rule: a batch serves a row without a stored password with the
// batch account and password; every other row, and a single upgrade's row
// with an empty password too, gets its own.
TEST_F(TransferRunTest, TheAccountRule) {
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
    SCOPED_TRACE(std::string(k.batch ? "batch " : "single ") + k.stored);
    Tick(20);
    Rows().Clear();
    sent.clear();
    const int row = AddRow("010.000.000.001", k.stored, true);
    if (k.batch) StartBatch(true, "batch", "secret");
    else StartSingle(row);
    Tick();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].text, std::string("Corvane\tUpgrade\t") + k.sent + "\tfw.bin\t-873187034\t");
  }
}

// A lost "OK": the wait ends when the server accepts the commanded card's
// request for the commanded name, so a fetch longer than 15 ticks is
// neither reported unanswered nor overtaken by the next card, and its
// completion marks its own row.
TEST_F(TransferRunTest, TheFetchOfTheCommandedNameEndsTheWaitAsTheOkDoes) {
  {
    SCOPED_TRACE("single: no \"No response...\" before \"Upload successful!\"");
    const int row = AddRow("010.000.000.001", "a", false);
    StartSingle(row);
    Tick();
    Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 1), "fw.bin");
    EXPECT_EQ(State(), OperationState::Idle);
    Tick(40);
    Tftp(TftpEffect::Completed, Ip(10, 0, 0, 1));
    EXPECT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
  }
  {
    SCOPED_TRACE("batch: the second card waits for the first one's completion");
    h.windows.messages.clear();
    Rows().Clear();
    sent.clear();
    AddRow("010.000.000.001", "a", true);
    AddRow("010.000.000.002", "b", true);
    StartBatch(true);
    Tick();
    Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 1), "fw.bin");
    Tick(40);
    EXPECT_EQ(sent.size(), 1u);
    Tftp(TftpEffect::Completed, Ip(10, 0, 0, 1));
    EXPECT_EQ(Rows().Text(0, ColUpgrade), "Done");
    EXPECT_EQ(Rows().Text(1, ColUpgrade), "");
    Tick();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].ip, Ip(10, 0, 0, 2));
    Fetch(Ip(10, 0, 0, 2));
    Tick();
  }
  {
    SCOPED_TRACE("another card, or another name: the wait goes on to its time-out");
    h.windows.messages.clear();
    Rows().Clear();
    const int row = AddRow("010.000.000.001", "a", false);
    StartSingle(row);
    Tick();
    Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 2), "fw.bin");
    Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 1), "snmp.ini");
    EXPECT_EQ(State(), OperationState::AwaitUpgradeReply);
    Tick(15);
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoResponseLan});
    EXPECT_EQ(h.windows.messages[0].title, "Error");
    EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
  }
}

// A card whose wait runs out may no longer fetch, single or batch.
TEST_F(TransferRunTest, ACardThatTimesOutIsNoLongerServed) {
  const int row = AddRow("010.000.000.001", "a", true);
  StartSingle(row);
  Tick();
  EXPECT_TRUE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  EXPECT_EQ(dlg->ServedPath(Ip(10, 0, 0, 1), "fw.bin"), firmware);
  Tick(15);
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  EXPECT_EQ(dlg->ServedPath(Ip(10, 0, 0, 1), "fw.bin"), std::nullopt);
  EXPECT_EQ(Messages(), std::vector<std::string>{kNoResponseLan});
  StartBatch(false);
  Tick();
  EXPECT_TRUE(Authorized(Ip(10, 0, 0, 1), "configure.ini"));
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 1), "fw.bin"));
  Tick(5);
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 1), "configure.ini"));
}

// The completion marks the row of the card that completed, wherever the
// list has moved it, and an abandoned transfer ends the batch, its row
// marked "interrupted".
TEST_F(TransferRunTest, CompletionMarksTheCompletingCardsRowAndAbandonmentEndsTheBatch) {
  AddRow("010.000.000.009", "x", false);
  AddRow("010.000.000.001", "a", true);
  AddRow("010.000.000.002", "b", true);
  StartBatch(true);
  Tick();
  Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 1), "fw.bin");
  Rows().Remove(0);  // the user removes a row above it while it fetches
  Tftp(TftpEffect::Completed, Ip(10, 0, 0, 1));
  EXPECT_EQ(Rows().Text(0, ColUpgrade), "Done");
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "");
  Tick();
  Tftp(TftpEffect::Accepted, Ip(10, 0, 0, 2), "fw.bin");
  Tftp(TftpEffect::Abandoned, Ip(10, 0, 0, 2));
  EXPECT_FALSE(Authorized(Ip(10, 0, 0, 2), "fw.bin"));
  Tick(30);
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "interrupted");
  // The server's notice only; no completion message: the batch stopped.
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "The file transfer to 10.0.0.2 was interrupted: the SNMP/Web device stopped responding."});
  EXPECT_EQ(sent.size(), 2u);
}

// A card that answers "OK" and never fetches stops the batch silently.
TEST_F(TransferRunTest, AnOkWithoutAFetchStopsTheBatchSilently) {
  AddRow("010.000.000.001", "a", true);
  AddRow("010.000.000.002", "b", true);
  StartBatch(true);
  Tick();
  Reply("OmrikWebConfig\tUpgrade\tOK\t", Ip(10, 0, 0, 1));
  Tick(60);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(State(), OperationState::Idle);
  EXPECT_FALSE(dlg->Busy());
}

// An "OK" counts only from the card being waited for.
TEST_F(TransferRunTest, AnOkFromAnotherHostIsNoAnswer) {
  const int row = AddRow("010.000.000.001", "a", false);
  StartSingle(row);
  Tick();
  Reply("OmrikWebConfig\tUpgrade\tOK\t", Ip(10, 0, 0, 9));
  EXPECT_EQ(State(), OperationState::AwaitUpgradeReply);
  Reply("OmrikWebConfig\tUpgrade\tOK\t", Ip(10, 0, 0, 1));
  EXPECT_EQ(State(), OperationState::Idle);
  Tick(20);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TransferRunTest, BatchConfigurationWaitsFiveTicksPerCardAndMarksColumnEight) {
  AddRow("010.000.000.001", "", true);
  AddRow("010.000.000.002", "pw", true);
  StartBatch(false, "admin", "x");
  Tick();  // row 0: silent
  Tick(5);
  Tick();  // row 1
  Fetch(Ip(10, 0, 0, 2), "configure.ini");
  Tick();
  EXPECT_EQ(Upgrades(), (std::vector<std::pair<std::int64_t, std::string>>{
                            {1, "10.0.0.1|Corvane\tUpgrade\tadmin\tx\tconfigure.ini\t"},
                            {7, "10.0.0.2|Corvane\tUpgrade\tacct1\tpw\tconfigure.ini\t"}}));
  EXPECT_EQ(Rows().Text(0, ColConfigure), "no response");
  EXPECT_EQ(Rows().Text(1, ColConfigure), "Done");
  EXPECT_EQ(Rows().Text(1, ColUpgrade), "");
  EXPECT_EQ(Messages(), std::vector<std::string>{kUploadCompleted});
}

}  // namespace
}  // namespace corvane
