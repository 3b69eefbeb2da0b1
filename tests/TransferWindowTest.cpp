// SPDX-License-Identifier: GPL-3.0-or-later
// The transfer commands of the main window on the virtual clock: the Upgrade,
// Batch Upgrade and Batch Configuration dialogs, the progress window opened
// by timer 3, and a card on loopback that fetches from the real TFTP server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "WindowHarness.h"
#include "app/CorvaneDlg.h"
#include "platform/Files.h"
#include "wire/FirmwareImage.h"

namespace corvane {
namespace {
using enum MainWindowIds::Id;
using enum UpgradeIds::Id;
using enum UpgradeAllIds::Id;
using enum ConfigureAllIds::Id;

constexpr std::uint32_t kLoopback = 0x7F000001;

// A card on its own loopback address (127.0.0.n): asks the TFTP server for
// a file and acknowledges.
struct LoopbackCard {
  UdpSocket socket;
  std::uint16_t server;
  LoopbackCard(std::uint16_t serverPort, int lastOctet) : server(serverPort) {
    socket.Open(0, kLoopback - 1 + std::uint32_t(lastOctet));
  }
  void Request(const std::string& name) {
    std::string rrq("\0\1", 2);
    rrq += name;
    rrq += '\0';
    rrq += "octet";
    rrq += '\0';
    socket.SendTo(rrq.data(), rrq.size(), kLoopback, server);
  }
  // The last DATA that came: block number and data bytes.
  std::optional<std::pair<int, std::size_t>> Data() {
    std::optional<std::pair<int, std::size_t>> last;
    std::uint8_t b[600];
    for (RecvResult r; (r = socket.Receive(b, sizeof b)).length >= 0;)
      if (r.length >= 4 && b[1] == 3) last = {b[2] << 8 | b[3], std::size_t(r.length - 4)};
    return last;
  }
  void Ack(int block) {
    const std::uint8_t ack[4] = {0, 4, std::uint8_t(block >> 8), std::uint8_t(block)};
    socket.SendTo(ack, 4, kLoopback, server);
  }
};

// The real main window on a loopback adapter; every request it sends is
// captured, and cards on loopback addresses fetch from its TFTP server.
struct TransferWindowTest : ::testing::Test, test::MainWindowHarness {
  std::vector<std::string> chosen;  // what the file dialog returns, in turn
  std::vector<std::string> filters;
  // Whether the progress window was open when each message appeared.
  std::vector<bool> progressOpenAtMessage;

  void SetUp() override {
    Open(Options({test::Ethernet("lo", {{{127, 0, 0, 1}, 8}})}));
    h.windows.onOpenFile = [this](const std::string& filter) -> std::optional<std::string> {
      filters.push_back(filter);
      if (chosen.empty()) return std::nullopt;
      std::string path = chosen.front();
      chosen.erase(chosen.begin());
      return path;
    };
    h.windows.onMessage = [this](const RecordedMessage&) {
      progressOpenAtMessage.push_back(dlg->Transfers().Progress().Shown());
      return IDOK;
    };
  }
  std::string File(const std::string& name, std::size_t size) {
    const std::string path = dir.File(name);
    std::ofstream out(path, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(char(i * 7 + i / 512));
    return path;
  }
  int Row(int lastOctet, const std::string& password = "pw", bool checked = true) {
    char text[32];
    std::snprintf(text, sizeof text, "127.000.000.%03d", lastOctet);
    const int row = dlg->Devices().AppendEntered(text, "admin", password);
    dlg->Devices().SetChecked(row, checked);
    return row;
  }
  std::string SettingsFile() {
    std::ifstream in(dir.File("Corvane.ini"), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// The card fetches the whole file while the progress window is open: the
// window's range, its position after every acknowledgement, and that the
// final acknowledgement closes it.
struct Watched {
  std::string caption;
  int range = -1;
  std::vector<int> positions;  // after each acknowledgement that left it open
  bool closedByTheLastAck = false;
};

Watched FetchInTheWindow(TransferWindowTest& t, LoopbackCard& card, const std::string& name) {
  Watched w;
  t.user[IDD_PROGRESS] = [&](HeadlessView& v) {
    w.caption = v.Title();
    w.range = v.Control(ProgressIds::IDC_PROGRESS_BAR).RangeHigh();
    w.positions.push_back(v.Control(ProgressIds::IDC_PROGRESS_BAR).Pos());
    for (;;) {
      const auto data = card.Data();
      if (!data) return;
      card.Ack(data->first);
      t.h.loop.Drain();
      if (v.ended) {
        w.closedByTheLastAck = data->second < 512;
        return;
      }
      w.positions.push_back(v.Control(ProgressIds::IDC_PROGRESS_BAR).Pos());
    }
  };
  card.Request(name);
  t.h.loop.Advance(20);  // the request, then a timer-3 tick opens the window
  return w;
}

TEST_F(TransferWindowTest, TheProgressWindowFollowsTheBlocksOfFilesOfEverySize) {
  // The bar stands at the block just sent: 0 when it opens, then 2, 3, ...
  // up to one past the range (the last, short block keeps it full).
  const struct {
    std::size_t size;
    int range;
    std::vector<int> positions;  // empty: 0, 2, 3, ..., range + 1
  } cases[] = {
      {1024, 2, {0, 2, 3}},
      {1000, 1, {0, 2}},
      {0, 0, {0}},
      {1 << 20, 2048, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.size);
    h.windows.messages.clear();
    dlg->Devices().Clear();
    Row(1);
    chosen = {File("fw.bin", k.size)};
    user[IDD_UPGRADE] = [](HeadlessView& v) {
      v.Press(IDC_UPG_BROWSE);
      v.Press(IDC_UPG_NOW);
    };
    ASSERT_TRUE(View().Press(IDC_UPGRADE));
    Tick();
    LoopbackCard card(dlg->Tftp().LocalPort(), 1);
    const Watched w = FetchInTheWindow(*this, card, "fw.bin");
    EXPECT_EQ(w.caption, "Upgrading Now... 127.000.000.001");
    EXPECT_EQ(w.range, k.range);
    std::vector<int> want = k.positions;
    if (want.empty()) {
      want = {0};
      for (int p = 2; p <= k.range + 1; ++p) want.push_back(p);
    }
    EXPECT_EQ(w.positions, want);
    EXPECT_TRUE(w.closedByTheLastAck);
    EXPECT_FALSE(dlg->Transfers().Progress().IsOpen());
    EXPECT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
    EXPECT_EQ(progressOpenAtMessage.back(), false);
  }
}

// Each transfer names its card in the caption, marks its own row and ends
// as its kind does; the window is closed before any completion message.
TEST_F(TransferWindowTest, EachTransferShowsItsCardAndEndsAsItsKindDoes) {
  const std::string firmware = File("fw.bin", 1000), config = File("snmp.ini", 700);
  const struct {
    int button;
    const char* caption;
    int column;  // -1: no row mark
    const char* message;
  } cases[] = {
      {IDC_UPGRADE, "Upgrading Now... 127.000.000.003", -1, kUploadSuccessful},
      {IDC_BATCH_UPGRADE, "Upgrading Now... 127.000.000.003", ColUpgrade, kUpgradeCompleted},
      {IDC_BATCH_CONFIGURATION, "Uploading Now... 127.000.000.003", ColConfigure, kUploadCompleted},
  };
  user[IDD_UPGRADE] = [&](HeadlessView& v) { v.Press(IDC_UPG_NOW); };
  user[IDD_UPGRADE_ALL] = [&](HeadlessView& v) { v.Press(IDC_ALL_NOW); };
  user[IDD_CONFIGURE_ALL] = [&](HeadlessView& v) { v.Press(IDC_CFGALL_UPLOAD); };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.caption);
    h.windows.messages.clear();
    progressOpenAtMessage.clear();
    dlg->Devices().Clear();
    Row(2, "pw", false);
    Row(3);
    dlg->Files() = {firmware, "fw.bin", config, "snmp.ini"};
    ASSERT_TRUE(View().Press(k.button));
    Tick();
    LoopbackCard card(dlg->Tftp().LocalPort(), 3);
    const Watched w = FetchInTheWindow(*this, card, k.column == ColConfigure ? "snmp.ini" : "fw.bin");
    EXPECT_EQ(w.caption, k.caption);
    EXPECT_TRUE(w.closedByTheLastAck);
    Tick();
    if (k.column >= 0) {
      EXPECT_EQ(dlg->Devices().Text(0, k.column), "");
      EXPECT_EQ(dlg->Devices().Text(1, k.column), "Done");
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{k.message});
    EXPECT_EQ(progressOpenAtMessage, std::vector<bool>{false});
  }
}

// Enter or Esc closes the window; the fetch goes on and its end is still told.
TEST_F(TransferWindowTest, EnterOrEscClosesTheProgressWindowAndTheTransferGoesOn) {
  for (int key : {IDOK, IDCANCEL}) {
    h.windows.messages.clear();
    dlg->Devices().Clear();
    Row(1);
    dlg->Files().firmwarePath = File("fw.bin", 3000);
    user[IDD_UPGRADE] = [](HeadlessView& v) { v.Press(IDC_UPG_NOW); };
    ASSERT_TRUE(View().Press(IDC_UPGRADE));
    Tick();
    LoopbackCard card(dlg->Tftp().LocalPort(), 1);
    int opened = 0;
    user[IDD_PROGRESS] = [&](HeadlessView& v) {
      ++opened;
      v.Press(key);
    };
    card.Request("fw.bin");
    h.loop.Advance(20);
    EXPECT_FALSE(dlg->Transfers().Progress().IsOpen());
    for (auto data = card.Data(); data; data = card.Data()) {
      card.Ack(data->first);
      h.loop.Advance(20);
    }
    EXPECT_EQ(opened, 1);  // a closed window stays closed for the rest of the transfer
    EXPECT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
  }
}

// A fetch that ends before timer 3 comes round leaves no window open that
// nothing would close.
TEST_F(TransferWindowTest, AFetchOverBeforeTimerThreeOpensNoWindow) {
  Row(1);
  dlg->Files().firmwarePath = File("fw.bin", 100);
  user[IDD_UPGRADE] = [](HeadlessView& v) { v.Press(IDC_UPG_NOW); };
  ASSERT_TRUE(View().Press(IDC_UPGRADE));
  Tick();
  int opened = 0;
  user[IDD_PROGRESS] = [&](HeadlessView&) { ++opened; };
  LoopbackCard card(dlg->Tftp().LocalPort(), 1);
  card.Request("fw.bin");
  h.loop.Drain();
  card.Ack(card.Data()->first);
  h.loop.Drain();
  h.loop.Advance(100);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(h.windows.unfinishedModals, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
}

// The card asks for `name` and acknowledges every block until the last:
// the bytes it received, or -1 when the server refused or went silent.
long FetchWhole(TransferWindowTest& t, LoopbackCard& card, const std::string& name) {
  card.Request(name);
  t.h.loop.Advance(20);
  long bytes = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    const auto data = card.Data();
    if (!data) return -1;
    bytes += long(data->second);
    card.Ack(data->first);
    t.h.loop.Advance(20);
    if (data->second < 512) return bytes;
  }
  return -1;
}

// Each commanded card keeps its own transfer until its fetch ends: a second
// Upgrade confirmed while the first card still fetches does not take away
// the first card's "Upload successful!".
TEST_F(TransferWindowTest, ASecondUpgradeWhileTheFirstCardFetchesKeepsTheFirstCardsSuccess) {
  Row(1);
  const int second = Row(2);
  dlg->Files().firmwarePath = File("fw.bin", 3000);
  user[IDD_UPGRADE] = [](HeadlessView& v) { v.Press(IDC_UPG_NOW); };
  user[IDD_PROGRESS] = [](HeadlessView& v) { v.Escape(); };  // the fetch goes on behind it
  dlg->Devices().Select(0);
  ASSERT_TRUE(View().Press(IDC_UPGRADE));
  Tick();
  LoopbackCard first(dlg->Tftp().LocalPort(), 1);
  first.Request("fw.bin");
  h.loop.Advance(20);
  auto data = first.Data();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->first, 1);

  // The second card, while the first fetches block 1.
  dlg->Devices().Select(second);
  ASSERT_TRUE(View().Press(IDC_UPGRADE));
  Tick();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].ip, kLoopback + 1);
  // The first card fetches to the end.
  long bytes = 0;
  for (;;) {
    bytes += long(data->second);
    first.Ack(data->first);
    h.loop.Advance(20);
    if (data->second < 512) break;
    data = first.Data();
    ASSERT_TRUE(data);
  }
  EXPECT_EQ(bytes, 3000);
  ASSERT_EQ(Messages(), std::vector<std::string>{kUploadSuccessful});
  EXPECT_EQ(h.windows.messages[0].title, "Information");

  // The second card's own fetch ends with its own message.
  LoopbackCard other(dlg->Tftp().LocalPort(), 2);
  EXPECT_EQ(FetchWhole(*this, other, "fw.bin"), 3000);
  EXPECT_EQ(Messages(), std::vector<std::string>(2, kUploadSuccessful));
}

// A running batch serves the file it was started with, by name and path:
// Browse in the Batch Upgrade dialog meanwhile changes the next transfer's
// file, not this one's, and the later cards of the batch are served.
TEST_F(TransferWindowTest, BrowseWhileABatchRunsDoesNotChangeTheFileItServes) {
  for (int n : {1, 2, 3}) Row(n);
  const std::string firmware = File("fw.bin", 1000), other = File("other.bin", 5000);
  dlg->Files() = {firmware, "fw.bin", "", ""};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) { v.Press(IDC_ALL_NOW); };
  user[IDD_PROGRESS] = [](HeadlessView& v) { v.Escape(); };
  ASSERT_TRUE(View().Press(IDC_BATCH_UPGRADE));
  Tick();
  LoopbackCard card1(dlg->Tftp().LocalPort(), 1);
  EXPECT_EQ(FetchWhole(*this, card1, "fw.bin"), 1000);
  Tick();  // the second card is commanded
  ASSERT_EQ(sent.size(), 2u);

  // The user browses to another file in the Batch Upgrade dialog and leaves.
  chosen = {other};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) {
    v.Press(IDC_ALL_BROWSE);
    v.Press(IDC_ALL_EXIT);
  };
  ASSERT_TRUE(View().Press(IDC_BATCH_UPGRADE));
  ASSERT_EQ(dlg->Files().firmwarePath, other);
  EXPECT_EQ(dlg->ServedPath(kLoopback + 1, "fw.bin"), firmware);
  EXPECT_EQ(dlg->ServedPath(kLoopback + 1, "other.bin"), std::nullopt);

  LoopbackCard card2(dlg->Tftp().LocalPort(), 2);
  EXPECT_EQ(FetchWhole(*this, card2, "fw.bin"), 1000);
  Tick();  // the third card: told the batch's own name
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].ip, kLoopback + 2);
  EXPECT_EQ(sent[2].fields.at(2), "fw.bin");
  EXPECT_EQ(sent[2].fields.at(3), sent[0].fields.at(3)) << "the checksum of the batch's own file";
  LoopbackCard card3(dlg->Tftp().LocalPort(), 3);
  EXPECT_EQ(FetchWhole(*this, card3, "fw.bin"), 1000);
  Tick();
  EXPECT_EQ(dlg->Devices().Text(1, ColUpgrade), "Done");
  EXPECT_EQ(dlg->Devices().Text(2, ColUpgrade), "Done");
  EXPECT_EQ(Messages(), std::vector<std::string>{kUpgradeCompleted});
  // The next batch takes the file chosen since.
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) { v.Press(IDC_ALL_NOW); };
  ASSERT_TRUE(View().Press(IDC_BATCH_UPGRADE));
  Tick();
  EXPECT_EQ(sent.back().fields.at(2), "other.bin");
  EXPECT_EQ(dlg->ServedPath(kLoopback, "other.bin"), other);
}

// ---- Upgrade (1008) --------------------------------------------------------

TEST_F(TransferWindowTest, UpgradeNeedsASelectedRowAndOpensWithTheRestoredFile) {
  int opened = 0;
  user[IDD_UPGRADE] = [&](HeadlessView& v) {
    ++opened;
    EXPECT_EQ(v.Control(IDC_UPG_PATH).Text(), dlg->Files().firmwarePath);
    EXPECT_EQ(v.Control(IDC_UPG_INFO).Text(), kNotUpgradeFile);
    v.Press(IDC_UPG_EXIT);
  };
  dlg->Files().firmwarePath = File("fw.bin", 100);
  dlg->Files().firmwareName = "fw.bin";
  View().Press(IDC_UPGRADE);  // empty list
  Row(1);
  dlg->Devices().Select(-1);
  View().Press(IDC_UPGRADE);  // no row selected
  EXPECT_EQ(opened, 0);
  dlg->Devices().Select(0);
  View().Press(IDC_UPGRADE);
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(h.windows.messages.empty());
}

// Browse, then Exit: nothing is armed or saved, but the choice stays in
// memory for either upgrade dialog; Upgrade Now then arms and saves.
TEST_F(TransferWindowTest, BrowseThenExitKeepsTheChoiceInMemoryOnly) {
  Row(1);
  const std::string path = File("new.bin", 10);
  chosen = {path};
  user[IDD_UPGRADE] = [](HeadlessView& v) {
    v.Press(IDC_UPG_NOW);  // no file yet
    v.Press(IDC_UPG_BROWSE);
    v.Press(IDC_UPG_EXIT);
  };
  View().Press(IDC_UPGRADE);
  EXPECT_EQ(Messages(), std::vector<std::string>{kSelectFileFirst});
  EXPECT_EQ(filters, std::vector<std::string>{""});  // every file listed
  EXPECT_EQ(dlg->Files().firmwarePath, path);
  EXPECT_EQ(dlg->Files().firmwareName, "new.bin");
  EXPECT_EQ(dlg->Controller().State(), OperationState::Idle);
  EXPECT_FALSE(dlg->Busy());
  EXPECT_EQ(SettingsFile(), "");
  std::string shown;
  user[IDD_UPGRADE_ALL] = [&](HeadlessView& v) {
    shown = v.Control(IDC_ALL_PATH).Text();
    v.Press(IDC_ALL_EXIT);
  };
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(shown, path);
  user[IDD_UPGRADE] = [](HeadlessView& v) { v.Press(IDC_UPG_NOW); };
  View().Press(IDC_UPGRADE);
  EXPECT_EQ(dlg->Controller().State(), OperationState::UpgradeNext);
  EXPECT_TRUE(dlg->Busy());
  EXPECT_EQ(SettingsFile(), path + "\r\nnew.bin\r\n\r\n\r\n");
}

TEST_F(TransferWindowTest, UpgradeNowWarnsWhenTheRowIsNoLongerSelected) {
  Row(1);
  dlg->Files().firmwarePath = File("fw.bin", 10);
  user[IDD_UPGRADE] = [&](HeadlessView& v) {
    dlg->Devices().Select(-1);
    v.Press(IDC_UPG_NOW);
    EXPECT_FALSE(v.ended);
    v.Press(IDC_UPG_EXIT);
  };
  View().Press(IDC_UPGRADE);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, kSelectDeviceFirst);
  EXPECT_EQ(h.windows.messages[0].title, "Warning");
}

// The single upgrade goes to the card selected at Upgrade Now, whatever is
// selected (or appended) before the first tick.
TEST_F(TransferWindowTest, TheSingleUpgradeGoesToTheRowCapturedAtUpgradeNow) {
  Row(1);
  const int second = Row(2);
  dlg->Files().firmwarePath = File("fw.bin", 10);
  user[IDD_UPGRADE] = [&](HeadlessView& v) {
    dlg->Devices().Select(second);
    v.Press(IDC_UPG_NOW);
  };
  dlg->Devices().Select(0);
  View().Press(IDC_UPGRADE);
  dlg->Devices().Select(0);
  dlg->Devices().AppendDiscovered("127.0.0.9");
  Tick();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].ip, kLoopback + 1);
}

// At Upgrade Now, in both dialogs: a file that cannot be opened, a name with
// a control byte, a name too long for a TFTP request; and the name the card
// is told is taken from the path, not from a disagreeing stored name.
TEST_F(TransferWindowTest, UpgradeNowRefusesWhatACardCouldNotFetch) {
  const std::string longName = std::string(kMaxTransferName - 4 + 1, 'a') + ".bin";
  const struct {
    std::string path, storedName;
    const char* single;  // message of the single dialog; nullptr: accepted
    const char* batch;
    const char* title;
  } cases[] = {
      {dir.File("gone.bin"), "gone.bin", kCantOpenFile, kCantOpenFile, "Warning"},
      {File("a\tb.bin", 10), "a\tb.bin", kIllegalFirmwareName, kIllegalFirmwareName, "Error"},
      {File("a\x7f.bin", 10), "a\x7f.bin", kIllegalFirmwareName, kIllegalFirmwareName, "Error"},
      {File(longName, 10), longName, kNameTooLongForTftp, kNameTooLongForTftp, "Error"},
      {File(longName.substr(1), 10), "x.bin", nullptr, nullptr, ""},  // the longest that fits
      {File("my fw.bin", 10), "my fw.bin", nullptr, kIllegalFirmwareName, "Error"},
      {File("real.bin", 10), "other.bin", nullptr, nullptr, ""},
  };
  Row(1);
  for (const auto& k : cases) {
    for (int button : {IDC_UPGRADE, IDC_BATCH_UPGRADE}) {
      SCOPED_TRACE(k.path + (button == IDC_UPGRADE ? " single" : " batch"));
      const char* want = button == IDC_UPGRADE ? k.single : k.batch;
      h.windows.messages.clear();
      dlg->Files().firmwarePath = k.path;
      dlg->Files().firmwareName = k.storedName;
      bool stayedOpen = false;
      user[button == IDC_UPGRADE ? IDD_UPGRADE : IDD_UPGRADE_ALL] = [&](HeadlessView& v) {
        v.Press(IDC_UPG_NOW);  // 1008 in both
        stayedOpen = !v.ended;
        if (stayedOpen) v.Press(IDCANCEL);
      };
      View().Press(button);
      EXPECT_EQ(stayedOpen, want != nullptr);
      if (want) {
        ASSERT_EQ(h.windows.messages.size(), 1u);
        EXPECT_EQ(h.windows.messages[0].text, want);
        EXPECT_EQ(h.windows.messages[0].title, k.title);
        continue;
      }
      EXPECT_TRUE(h.windows.messages.empty());
      EXPECT_EQ(dlg->Files().firmwareName, BaseName(k.path));
      Tick();  // the card is told; the commands come on again
      const test::SentRequest* told = Last("Upgrade");
      ASSERT_TRUE(told);
      EXPECT_EQ(told->fields.at(2), BaseName(k.path));
      sent.clear();
    }
  }
}

// A path that Corvane.ini could not keep on one line is refused by every
// file dialog, and the earlier choice stays.
TEST_F(TransferWindowTest, FileDialogsRefuseAPathWithALineBreak) {
  Row(1);
  ::mkdir(dir.File("a\nb").c_str(), 0700);
  const std::string firmware = dir.File("a\nb") + "/fw.bin", config = dir.File("a\nb") + "/snmp.ini";
  std::ofstream(firmware) << "x";
  std::ofstream(config) << "x";
  dlg->Files() = {"/old/fw.bin", "fw.bin", "/old/snmp.ini", "snmp.ini"};
  user[IDD_UPGRADE] = [](HeadlessView& v) { v.Press(IDC_UPG_BROWSE), v.Press(IDC_UPG_EXIT); };
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) { v.Press(IDC_ALL_BROWSE), v.Press(IDC_ALL_EXIT); };
  user[IDD_CONFIGURE_ALL] = [](HeadlessView& v) { v.Press(IDC_CFGALL_BROWSE), v.Press(IDC_CFGALL_EXIT); };
  chosen = {firmware, firmware, config};
  for (int button : {IDC_UPGRADE, IDC_BATCH_UPGRADE, IDC_BATCH_CONFIGURATION}) View().Press(button);
  EXPECT_EQ(Messages(), std::vector<std::string>(3, kPathBreaksSettingsFile));
  EXPECT_EQ(dlg->Files().firmwarePath, "/old/fw.bin");
  EXPECT_EQ(dlg->Files().configPath, "/old/snmp.ini");
}

// ---- Batch Upgrade (1009) -------------------------------------------------

// Column 7 is emptied before the dialog opens, so Exit leaves it empty too.
TEST_F(TransferWindowTest, BatchUpgradeClearsColumnSevenEvenOnExit) {
  View().Press(IDC_BATCH_UPGRADE);  // an empty list: nothing at all
  int opened = 0;
  user[IDD_UPGRADE_ALL] = [&](HeadlessView& v) {
    ++opened;
    EXPECT_EQ(dlg->Devices().Text(0, ColUpgrade), "");
    v.Press(IDC_ALL_EXIT);
  };
  Row(1);
  dlg->Devices().SetText(0, ColUpgrade, "Done");
  dlg->Devices().SetText(0, ColConfigure, "Done");
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(dlg->Devices().Text(0, ColUpgrade), "");
  EXPECT_EQ(dlg->Devices().Text(0, ColConfigure), "Done");
  EXPECT_EQ(dlg->Controller().State(), OperationState::Idle);
}

// Browse tests the file's own name (its folders may hold anything) and keeps
// the earlier choice when it refuses.
TEST_F(TransferWindowTest, BatchBrowseTestsTheNameOnly) {
  Row(1);
  ::mkdir(dir.File("my folder").c_str(), 0700);
  const std::string good = dir.File("my folder") + "/FW_2-1.0.bin";
  std::ofstream(good) << "x";
  chosen = {good, dir.File("my fw.bin"), dir.File("")};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) {
    for (int i = 0; i < 3; ++i) v.Press(IDC_ALL_BROWSE);
    v.Press(IDC_ALL_EXIT);
  };
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kIllegalFirmwareName, kSelectFileName}));
  EXPECT_EQ(dlg->Files().firmwarePath, good);
  EXPECT_EQ(dlg->Files().firmwareName, "FW_2-1.0.bin");
}

// The batch account and password take 16 characters while typing, are kept
// only with Upgrade Now, and are the same in the Batch Configuration dialog.
TEST_F(TransferWindowTest, TheBatchAccountIsSharedAndTakesSixteenCharacters) {
  Row(1, "", true);
  dlg->Files() = {File("fw.bin", 10), "fw.bin", File("configure.ini", 10), "configure.ini"};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) {
    EXPECT_EQ(v.Control(IDC_ALL_ACCOUNT).Text(), "");
    v.Type(IDC_ALL_ACCOUNT, "administrator-of-the-rack");
    v.Type(IDC_ALL_PASSWORD, "p");
    v.Press(IDC_ALL_EXIT);  // dropped
  };
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(dlg->Transfers().BatchCredentials().account, "");
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) {
    v.Type(IDC_ALL_ACCOUNT, "administrator-of-the-rack");
    v.Type(IDC_ALL_PASSWORD, "0123456789abcdefXYZ");
    v.Press(IDC_ALL_NOW);
  };
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(dlg->Transfers().BatchCredentials().account, "administrator-of");
  EXPECT_EQ(dlg->Transfers().BatchCredentials().password, "0123456789abcdef");
  Tick();
  std::string account, password;
  user[IDD_CONFIGURE_ALL] = [&](HeadlessView& v) {
    account = v.Control(IDC_CFGALL_ACCOUNT).Text();
    password = v.Control(IDC_CFGALL_PASSWORD).Text();
    v.Type(IDC_CFGALL_ACCOUNT, "root-of-the-whole-rack");
    v.Press(IDC_CFGALL_UPLOAD);
  };
  View().Press(IDC_BATCH_CONFIGURATION);
  EXPECT_EQ(account, "administrator-of");
  EXPECT_EQ(password, "0123456789abcdef");
  Tick();
  std::string shown;
  user[IDD_UPGRADE_ALL] = [&](HeadlessView& v) {
    shown = v.Control(IDC_ALL_ACCOUNT).Text();
    v.Press(IDC_ALL_EXIT);
  };
  View().Press(IDC_BATCH_UPGRADE);
  EXPECT_EQ(shown, "root-of-the-whol");
}

TEST_F(TransferWindowTest, ABatchWithNoCheckedRowCompletesOnTheFirstTick) {
  Row(1, "pw", false);
  dlg->Files() = {File("fw.bin", 10), "fw.bin", File("snmp.ini", 10), "snmp.ini"};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) { v.Press(IDC_ALL_NOW); };
  user[IDD_CONFIGURE_ALL] = [](HeadlessView& v) { v.Press(IDC_CFGALL_UPLOAD); };
  View().Press(IDC_BATCH_UPGRADE);
  Tick();
  View().Press(IDC_BATCH_CONFIGURATION);
  Tick();
  EXPECT_EQ(Messages(), (std::vector<std::string>{kUpgradeCompleted, kUploadCompleted}));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(h.windows.messages[1].icon, MbIcon::Information);
}

// ---- Batch Configuration (1010) -------------------------------------------

TEST_F(TransferWindowTest, BatchConfigurationTakesOnlyConfigureIniOrSnmpIni) {
  View().Press(IDC_BATCH_CONFIGURATION);  // an empty list: no dialog
  EXPECT_TRUE(filters.empty());
  Row(1);
  dlg->Devices().SetText(0, ColConfigure, "Done");
  ::mkdir(dir.File("any dir").c_str(), 0700);
  const std::string snmp = dir.File("any dir") + "/snmp.ini";
  std::ofstream(snmp) << "[snmp]";
  chosen = {snmp, dir.File("Configure.ini"), dir.File("configure.txt")};
  std::string shown;
  user[IDD_CONFIGURE_ALL] = [&](HeadlessView& v) {
    for (int i = 0; i < 3; ++i) v.Press(IDC_CFGALL_BROWSE);
    shown = v.Control(IDC_CFGALL_PATH).Text();
    v.Press(IDC_CFGALL_EXIT);
  };
  View().Press(IDC_BATCH_CONFIGURATION);
  EXPECT_EQ(filters, std::vector<std::string>(3, kIniFilter));
  EXPECT_EQ(Messages(), std::vector<std::string>(2, kIllegalConfigName));
  EXPECT_EQ(h.windows.messages[0].title, "Error");
  EXPECT_EQ(shown, snmp);
  EXPECT_EQ(dlg->Files().configPath, snmp);  // kept after Exit
  EXPECT_EQ(dlg->Files().configName, "snmp.ini");
  EXPECT_EQ(dlg->Devices().Text(0, ColConfigure), "");  // emptied even on Exit
  EXPECT_EQ(dlg->Controller().State(), OperationState::Idle);
  EXPECT_EQ(SettingsFile(), "");
}

// At Upload Now: no file, a name other than the two, a file that cannot be
// opened; the name comes from the path (Corvane.ini may say otherwise).
TEST_F(TransferWindowTest, UploadNowChecksTheNameFromThePathAndThatTheFileOpens) {
  Row(1);
  const struct {
    std::string path, storedName;
    const char* message;  // nullptr: accepted
    const char* title;
  } cases[] = {
      {"", "", kSelectConfigFile, "Warning"},
      {File("notes.ini", 5), "snmp.ini", kIllegalConfigName, "Error"},
      {dir.File("configure.ini"), "configure.ini", kCantOpenFile, "Warning"},
      {File("snmp.ini", 5), "configure.ini", nullptr, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path);
    h.windows.messages.clear();
    dlg->Files().configPath = k.path;
    dlg->Files().configName = k.storedName;
    bool stayedOpen = false;
    user[IDD_CONFIGURE_ALL] = [&](HeadlessView& v) {
      v.Press(IDC_CFGALL_UPLOAD);
      stayedOpen = !v.ended;
      if (stayedOpen) v.Escape();
    };
    View().Press(IDC_BATCH_CONFIGURATION);
    EXPECT_EQ(stayedOpen, k.message != nullptr);
    if (k.message) {
      ASSERT_EQ(h.windows.messages.size(), 1u);
      EXPECT_EQ(h.windows.messages[0].text, k.message);
      EXPECT_EQ(h.windows.messages[0].title, k.title);
      continue;
    }
    EXPECT_EQ(dlg->Files().configName, "snmp.ini");
    EXPECT_EQ(dlg->Controller().State(), OperationState::UploadNext);
    EXPECT_EQ(SettingsFile(), "\r\n\r\n" + k.path + "\r\nsnmp.ini\r\n");
  }
}

// Edit opens only a configuration file, only as a local file, whatever the
// path text holds; a failure or a missing choice says nothing.
TEST_F(TransferWindowTest, EditOpensOnlyAConfigurationFileAndOnlyAsALocalFile) {
  Row(1);
  const std::string asUrl = "http://198.18.0.99/x/configure.ini";
  for (const std::string& path : {std::string(), dir.File("notes.txt"), asUrl, dir.File("snmp.ini")}) {
    dlg->Files().configPath = path;
    user[IDD_CONFIGURE_ALL] = [](HeadlessView& v) {
      v.Press(IDC_CFGALL_EDIT);
      v.Press(IDC_CFGALL_EXIT);
    };
    View().Press(IDC_BATCH_CONFIGURATION);
  }
  EXPECT_EQ(h.windows.openedFiles, (std::vector<std::string>{asUrl, dir.File("snmp.ini")}));
  EXPECT_TRUE(h.windows.opened.empty());  // never as an address
  EXPECT_TRUE(h.windows.messages.empty());
}

// Rows with their own password keep it; the others get the batch account;
// a silent card is passed over after 5 ticks without a mark.
TEST_F(TransferWindowTest, TheUploadServesEachCheckedRowAndPassesOverASilentOne) {
  Row(1, "own");
  Row(2, "");  // silent
  Row(3, "", false);
  Row(4, "");
  dlg->Files() = {"", "", File("configure.ini", 600), "configure.ini"};
  user[IDD_CONFIGURE_ALL] = [](HeadlessView& v) {
    v.Type(IDC_CFGALL_ACCOUNT, "batch");
    v.Type(IDC_CFGALL_PASSWORD, "secret");
    v.Press(IDC_CFGALL_UPLOAD);
  };
  View().Press(IDC_BATCH_CONFIGURATION);
  Tick();
  LoopbackCard card(dlg->Tftp().LocalPort(), 1);
  FetchInTheWindow(*this, card, "configure.ini");
  Tick();  // row 1, which never answers
  Tick(5);
  Tick();  // row 3
  std::vector<std::uint32_t> commanded;
  for (const auto& r : sent) commanded.push_back(r.ip);
  EXPECT_EQ(commanded, (std::vector<std::uint32_t>{kLoopback, kLoopback + 1, kLoopback + 3}));
  EXPECT_EQ(sent[0].fields, (std::vector<std::string>{"admin", "own", "configure.ini"}));
  EXPECT_EQ(sent[1].fields, (std::vector<std::string>{"batch", "secret", "configure.ini"}));
  EXPECT_EQ(dlg->Devices().Text(0, ColConfigure), "Done");
  EXPECT_EQ(dlg->Devices().Text(1, ColConfigure), "no response");
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace corvane
