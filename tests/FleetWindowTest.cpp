// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's fleet tools on the virtual clock: the device list's
// menu, "Upgrade Checked Cards...", "Apply Settings to Checked Cards...",
// "Check Checked Cards..." and "Save Results...", run over the checked rows
// against cards in memory that answer what the window sends; and one card
// on loopback that fetches its image from the window's real TFTP server.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include "WindowHarness.h"
#include "app/CorvaneDlg.h"
#include "fleet/Report.h"
#include "wire/Crc32.h"
#include "wire/FirmwareImage.h"

namespace corvane {
namespace {
using enum MainWindowIds::Id;
using enum UpgradeCheckedIds::Id;
using enum SharedSettingsIds::Id;
using enum FleetProgressIds::Id;
using test::Ip;

// A card as the window meets it: answers Discover, Configure, SetConfigure
// and Upgrade after a few milliseconds, and fetches what it is told (the
// TFTP server's effects handed to the window as the server would).
struct RackCard {
  std::uint32_t ip = 0;
  std::string mac, version = "1.5", model = "QUIVA NMC", host, password = "pw";
  std::vector<std::string> config;  // the Configure reply's 28 fields
  bool goneAfterFetch = false;      // never answers again once it has the file
  int restartMs = 1500;             // silent after its fetch, then up with the image's version
  std::int64_t silentUntil = 0;
  bool gone = false;
};

struct FleetWindowTest : ::testing::Test, test::MainWindowHarness {
  std::deque<RackCard> cards;
  std::string imageVersion = "02.10";
  // What the progress window showed, as it changed.
  std::vector<std::string> progressSeen;
  IEventLoop::Handle watch = 0;

  void SetUp() override {
    MainWindowOptions o = Options({test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}})});
    o.backupDirectory = dir.File("backups");
    Open(std::move(o));
    dlg->Endpoint().SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t port) {
      sent.push_back(test::ReadRequest(encoded, ip, port, Now()));
      Answer(sent.back());
      return SendResult{long(encoded.size())};
    });
    // The progress window's texts, looked at as a user would.
    watch = h.loop.StartTimer(20, [this] {
      CFleetProgress& p = dlg->Fleet().Progress();
      if (!p.Shown()) return;
      auto& v = static_cast<HeadlessView&>(*p.View());
      const std::string seen = v.Title() + " | " + v.Control(IDC_FP_COUNT).Text() + " | " +
                               v.Control(IDC_FP_ACTIVITY).Text();
      if (progressSeen.empty() || progressSeen.back() != seen) progressSeen.push_back(seen);
    });
  }
  void TearDown() override { h.loop.StopTimer(watch); }

  // 198.18.0.(10 + n), discovered (no stored password) and checked.
  RackCard& Card(int n, bool checked = true) {
    RackCard& c = cards.emplace_back();
    c.ip = Ip(198, 18, 0, 10 + n);
    const std::string ip = FormatIPv4(FromHostOrder(c.ip));
    c.mac = "00:C0:B7:00:00:" + std::to_string(10 + n);
    c.host = "ups-" + std::to_string(10 + n);
    c.config = {"ups contact", c.host, "rack 4", ip, "255.255.255.0", "198.18.0.254", "198.18.0.53", "0", "1", "0",
                "80", "23", "1", "13", "pool.ntp.org", "", "25", "6", "2", "8", "0", "0", "3", "fe80::1", "64",
                "fe80::fe", "2001:db8::53", "0"};
    Reply("OmrikWebConfig\tDiscover\t" + ip + "\t" + c.mac + "\t" + c.version + "\t" + c.model + "\t" + c.host + "\t",
          c.ip);
    const int row = Rows().FindByAddress(ip);
    Rows().SetChecked(row, checked);
    return c;
  }
  int RowOf(const RackCard& c) { return Rows().FindByAddress(FormatIPv4(FromHostOrder(c.ip))); }
  std::string Mark(const RackCard& c, int column) { return Rows().Text(RowOf(c), column); }
  std::string TipOf(const RackCard& c, int column) { return Rows().Tip(RowOf(c), column); }
  std::vector<std::string> CommandsTo(const RackCard& c) {
    std::vector<std::string> out;
    for (const auto& r : sent)
      if (r.ip == c.ip) out.push_back(r.command);
    return out;
  }
  // Where in `sent` the first request of this command to the card is; -1: none.
  int First(const RackCard& c, const std::string& command) {
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (sent[i].ip == c.ip && sent[i].command == command) return int(i);
    return -1;
  }

  void After(int ms, std::function<void()> call) {
    auto handle = std::make_shared<IEventLoop::Handle>(0);
    *handle = h.loop.StartTimer(ms, [this, handle, call = std::move(call)] {
      if (!*handle) return;
      h.loop.StopTimer(*handle);
      *handle = 0;
      call();
    });
  }
  void Say(const RackCard& c, const std::string& text) {
    After(20, [this, ip = c.ip, text] { Reply("OmrikWebConfig\t" + text, ip); });
  }
  void Tftp(TftpEffect::Kind kind, std::uint32_t ip, const std::string& name = {}) {
    dlg->OnTftpEffect(TftpEffect::Of(kind, ip, name));
  }

  void Answer(const test::SentRequest& r) {
    RackCard* card = nullptr;
    for (RackCard& c : cards)
      if (c.ip == r.ip) card = &c;
    if (!card || card->gone || h.loop.NowMs() < card->silentUntil) return;
    RackCard& c = *card;
    const auto& x = r.fields;
    if (r.command == "Discover") {
      const std::string ip = FormatIPv4(FromHostOrder(c.ip));
      return Say(c, "Discover\t" + ip + "\t" + c.mac + "\t" + c.version + "\t" + c.model + "\t" + c.host + "\t");
    }
    const std::size_t at = r.command == "Upgrade" ? 0 : 2;  // the account and password
    if (x.size() < at + 2 || x[at] != "admin" || x[at + 1] != c.password) return Say(c, "Error\t2\t");
    if (r.command == "Configure") {
      std::string reply = "Configure\t";
      for (const std::string& f : c.config) reply += f + "\t";
      return Say(c, reply);
    }
    if (r.command == "SetConfigure") {
      for (std::size_t i = 4; i < x.size() && i - 4 < c.config.size(); ++i) c.config[i - 4] = x[i];
      return Say(c, "SetConfigure\tOK\t");
    }
    if (r.command == "Upgrade" && x.size() >= 3) {
      Say(c, "Upgrade\tOK\t");
      After(100, [this, &c, name = x[2]] {
        Tftp(TftpEffect::Accepted, c.ip, name);
        After(300, [this, &c] {
          Tftp(TftpEffect::Completed, c.ip);
          c.silentUntil = h.loop.NowMs() + c.restartMs;
          c.gone = c.goneAfterFetch;
          c.version = imageVersion;
        });
      });
    }
  }

  // An image the dialogs read as "QUIVA NMC" 02.10.
  std::string Image() {
    const std::string path = dir.File("QUIVA-NMC_2.10.bin");
    std::string bytes(4000, '\0');
    bytes.replace(14, 9, "QUIVA NMC");
    bytes.replace(30, 5, "02.10");
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // The user at "Upgrade Checked Cards": the image, the numbers, the batch account.
  void UpgradeWith(const std::string& atOnce, const std::string& first, const std::string& wait) {
    const std::string image = Image();
    h.windows.onOpenFile = [image](const std::string&) { return std::optional<std::string>(image); };
    user[IDD_UPGRADE_CHECKED] = [=](HeadlessView& v) {
      v.Press(IDC_UC_BROWSE);
      v.Type(IDC_UC_AT_ONCE, atOnce);
      v.Type(IDC_UC_FIRST, first);
      v.Type(IDC_UC_WAIT, wait);
      v.Type(IDC_UC_ACCOUNT, "admin");
      v.Type(IDC_UC_PASSWORD, "pw");
      v.Press(IDC_UC_NOW);
    };
  }
  // The user at the settings dialog: ticks and fills, then OK.
  void SettingsWith(std::function<void(HeadlessView&)> fill) {
    user[IDD_SHARED_SETTINGS] = [fill](HeadlessView& v) {
      fill(v);
      v.Type(IDC_SS_ACCOUNT, "admin");
      v.Type(IDC_SS_PASSWORD, "pw");
      v.Press(IDC_SS_OK);
    };
  }
};

// The device list's own menu holds its import and export and the fleet
// tools; they are off while the window is busy, an upgrade needs the TFTP
// socket, and there are results to save only after a run.
TEST_F(FleetWindowTest, TheListsMenuOffersTheFleetToolsBesideImportAndExport) {
  const std::vector<std::pair<int, std::string>> items = {
      {IDM_IMPORT_DEVICES, "Import Device List..."},
      {IDM_EXPORT_DEVICES, "Export Device List..."},
      {0, ""},
      {IDM_UPGRADE_CHECKED, "&Upgrade Checked Cards..."},
      {IDM_APPLY_SETTINGS, "Apply &Settings to Checked Cards..."},
      {IDM_CHECK_SETTINGS, "&Check Checked Cards..."},
      {0, ""},
      {IDM_SAVE_RESULTS, "Save &Results..."}};
  EXPECT_EQ(dlg->ControlMenuItems(IDC_LIST), items);
  EXPECT_TRUE(dlg->ControlMenuItems(IDC_DISCOVER).empty());
  for (int command : {IDM_UPGRADE_CHECKED, IDM_APPLY_SETTINGS, IDM_CHECK_SETTINGS})
    EXPECT_TRUE(dlg->SystemMenuItemEnabled(command)) << command;
  EXPECT_FALSE(dlg->SystemMenuItemEnabled(IDM_SAVE_RESULTS));
  dlg->EnableCommands(false);
  for (int command : {IDM_UPGRADE_CHECKED, IDM_APPLY_SETTINGS, IDM_CHECK_SETTINGS})
    EXPECT_FALSE(dlg->SystemMenuItemEnabled(command)) << command;

  // No TFTP socket: no upgrade.
  test::Headless other;
  MainWindowOptions o = Options({});
  o.openTftp = false;
  CCorvaneDlg noTftp(other.windows, o);
  ASSERT_TRUE(noTftp.Create());
  EXPECT_FALSE(noTftp.SystemMenuItemEnabled(IDM_UPGRADE_CHECKED));
  EXPECT_TRUE(noTftp.SystemMenuItemEnabled(IDM_CHECK_SETTINGS));
}

// Nothing starts without a checked card, nor while a transfer of the
// transfer dialogs runs: a box says why, and no dialog opens.
TEST_F(FleetWindowTest, AToolRefusesToStartWithoutACheckedCardOrBesideABatch) {
  RackCard& a = Card(0, false);
  bool opened = false;
  user[IDD_UPGRADE_CHECKED] = user[IDD_SHARED_SETTINGS] = [&](HeadlessView& v) {
    opened = true;
    v.Escape();
  };
  for (int command : {IDM_UPGRADE_CHECKED, IDM_APPLY_SETTINGS, IDM_CHECK_SETTINGS}) {
    h.windows.messages.clear();
    dlg->OnCommand(command);
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoCardChecked}) << command;
  }
  // A Batch Upgrade whose card still fetches.
  Rows().SetChecked(RowOf(a), true);
  dlg->Files() = {Image(), "QUIVA-NMC_2.10.bin", "", ""};
  user[IDD_UPGRADE_ALL] = [](HeadlessView& v) { v.Press(UpgradeAllIds::IDC_ALL_NOW); };
  ASSERT_TRUE(View().Press(IDC_BATCH_UPGRADE));
  Tick();
  ASSERT_EQ(CommandsTo(a).back(), "Upgrade");
  h.windows.messages.clear();
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  dlg->OnCommand(IDM_CHECK_SETTINGS);
  EXPECT_EQ(Messages(), (std::vector<std::string>{kTransferRuns, kTransferRuns}));
  EXPECT_FALSE(opened);
}

// Upgrade Checked Cards with a canary of one and two at once: the canary's
// whole turn, its verification too, ends before any other card is asked;
// a card of another product is left out; a card that never comes back is
// "not back"; an unchecked row is left alone. Each card is served with its
// row's own password, or the batch's; the rows show each end as it comes,
// the progress window what is fetching, one box the counts.
TEST_F(FleetWindowTest, UpgradeCheckedCardsVerifiesSkipsAndMarksEachRow) {
  RackCard& a = Card(0);
  RackCard& other = Card(1);
  other.model = "QUIVA X";
  Reply("OmrikWebConfig\tDiscover\t198.18.0.11\t" + other.mac + "\t1.5\tQUIVA X\t" + other.host + "\t", other.ip);
  RackCard& lost = Card(2);
  lost.goneAfterFetch = true;
  lost.password = "own";
  Rows().SetAccount(RowOf(lost), "198.018.000.012", "admin", "own");
  Rows().SetChecked(RowOf(lost), true);
  RackCard& unchecked = Card(3, false);
  UpgradeWith("2", "1", "20");
  dlg->OnCommand(IDM_UPGRADE_CHECKED);

  EXPECT_EQ(Mark(a, ColUpgrade), "verified");
  EXPECT_EQ(Mark(other, ColUpgrade), "skipped: other product");
  EXPECT_EQ(Mark(lost, ColUpgrade), "not back");
  EXPECT_EQ(Mark(unchecked, ColUpgrade), "");
  EXPECT_EQ(TipOf(other, ColUpgrade), "the card: QUIVA X 1.5\nthe image: QUIVA NMC 02.10");
  EXPECT_EQ(TipOf(a, ColUpgrade), "the card: QUIVA NMC 02.10");
  // The card's row shows the version it came back with.
  EXPECT_EQ(Rows().Text(RowOf(a), ColVersion), "02.10");
  EXPECT_TRUE(CommandsTo(unchecked).size() == 0);
  EXPECT_EQ(First(other, "Upgrade"), -1);
  ASSERT_GE(First(lost, "Upgrade"), 0);
  EXPECT_EQ(sent[std::size_t(First(lost, "Upgrade"))].fields[1], "own");
  EXPECT_EQ(sent[std::size_t(First(a, "Upgrade"))].fields[1], "pw");
  // The canary came back before the others were asked anything.
  int lastOfCanary = 0;
  for (std::size_t i = 0; i < sent.size(); ++i)
    if (sent[i].ip == a.ip) lastOfCanary = int(i);
  EXPECT_GT(First(other, "Discover"), lastOfCanary);
  EXPECT_GT(First(lost, "Discover"), lastOfCanary);

  const std::string title = "Upgrading Checked Cards | ";
  EXPECT_NE(std::find(progressSeen.begin(), progressSeen.end(), title + "0 of 3 cards done | Fetching: 198.18.0.10"),
            progressSeen.end());
  EXPECT_NE(std::find(progressSeen.begin(), progressSeen.end(),
                      title + "2 of 3 cards done | 1 watched until back"),
            progressSeen.end());
  ASSERT_FALSE(h.windows.messages.empty());
  const RecordedMessage& end = h.windows.messages.back();
  EXPECT_EQ(end.title, "Warning");
  EXPECT_EQ(end.text.substr(0, 11), "3 cards in ");
  EXPECT_EQ(end.text.substr(end.text.find(':')), ": 1 verified, 1 skipped, 1 not back");
  EXPECT_EQ(h.windows.messages.size(), 1u);  // no box for a card on the way
  // The fleet's fetches open none of the transfer dialogs' progress window.
  EXPECT_FALSE(dlg->ProgressRequested());
  EXPECT_EQ(dlg->Controller().State(), OperationState::Idle);
  EXPECT_FALSE(dlg->Fleet().Running());
  EXPECT_EQ(h.windows.unfinishedModals, 0);
}

// A canary that does not come back: no other card is commanded, each is
// "not reached", and the box says why.
TEST_F(FleetWindowTest, AFailedCanaryStopsEveryOtherCard) {
  RackCard& lost = Card(0);
  lost.goneAfterFetch = true;
  RackCard& b = Card(1);
  RackCard& c = Card(2);
  UpgradeWith("5", "1", "10");
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  EXPECT_EQ(Mark(lost, ColUpgrade), "not back");
  EXPECT_EQ(Mark(b, ColUpgrade), "not reached");
  EXPECT_EQ(Mark(c, ColUpgrade), "not reached");
  EXPECT_TRUE(CommandsTo(b).empty());
  EXPECT_TRUE(CommandsTo(c).empty());
  ASSERT_FALSE(h.windows.messages.empty());
  const std::string& text = h.windows.messages.back().text;
  EXPECT_NE(text.find(": 1 not back, 2 not reached"), std::string::npos) << text;
  EXPECT_NE(text.find("\n\nNo other card was begun after a card of the first ones failed."), std::string::npos);
}

// Stop begins no new card; the card under way finishes. A Batch Upgrade
// pressed meanwhile waits for the tool.
TEST_F(FleetWindowTest, StopBeginsNoNewCardAndTheCardUnderWayFinishes) {
  RackCard& a = Card(0);
  RackCard& b = Card(1);
  UpgradeWith("1", "0", "10");
  bool stopped = false;
  user[IDD_FLEET_PROGRESS] = [&](HeadlessView& v) {
    After(300, [&, view = &v] {
      h.windows.messages.clear();
      dlg->OnCommand(IDC_BATCH_UPGRADE);
      EXPECT_EQ(Messages(), std::vector<std::string>{kFleetToolRuns});
      view->Press(IDC_FP_STOP);
      stopped = true;
    });
  };
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(Mark(a, ColUpgrade), "verified");
  EXPECT_EQ(Mark(b, ColUpgrade), "not reached");
  EXPECT_TRUE(CommandsTo(b).empty());
  EXPECT_NE(h.windows.messages.back().text.find("after Stop was pressed."), std::string::npos);
}

// Apply Settings writes only the ticked settings, and only to a card that
// differs: each is read, its configuration saved, written and read back;
// a card that holds them is left unwritten; a row's own password goes to
// its card. The Configuration dialog's checks refuse a port out of range
// before anything is sent.
TEST_F(FleetWindowTest, ApplySettingsWritesTheTickedSettingsWhereACardDiffers) {
  RackCard& a = Card(0);
  RackCard& b = Card(1);
  b.password = "own";
  Rows().SetAccount(RowOf(b), "198.018.000.011", "admin", "own");
  Rows().SetChecked(RowOf(b), true);
  RackCard& holds = Card(2);
  holds.config[14] = "ntp.fleet.test";
  holds.config[10] = "8080";
  const std::vector<std::string> original = a.config;
  int attempts = 0;
  SettingsWith([&](HeadlessView& v) {
    EXPECT_EQ(v.Title(), kApplySettingsTitle);
    EXPECT_FALSE(v.Type(IDC_SS_SERVER1, "typed before its box"));  // a value takes input only once ticked
    v.Press(IDC_SS_GIVE_SERVER1);
    v.Type(IDC_SS_SERVER1, "ntp.fleet.test");
    v.Press(IDC_SS_GIVE_WEB_PORT);
    v.Type(IDC_SS_WEB_PORT, "0");
    v.Press(IDC_SS_OK);  // refused: the dialog stays open
    ++attempts;
    EXPECT_FALSE(v.ended);
    v.Type(IDC_SS_WEB_PORT, "8080");
  });
  dlg->OnCommand(IDM_APPLY_SETTINGS);
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(h.windows.messages.front().text, "The value of HTTP Port is out of the limitation!");

  EXPECT_EQ(Mark(a, ColConfigure), "verified");
  EXPECT_EQ(Mark(b, ColConfigure), "verified");
  EXPECT_EQ(Mark(holds, ColConfigure), "unchanged");
  EXPECT_EQ(CommandsTo(holds), std::vector<std::string>{"Configure"});
  EXPECT_EQ(CommandsTo(a), (std::vector<std::string>{"Configure", "SetConfigure", "Configure"}));
  // Every other field goes back as the card sent it.
  std::vector<std::string> wanted = {"198.018.000.010", "00:C0:B7:00:00:10", "admin", "pw"};
  wanted.insert(wanted.end(), original.begin(), original.end());
  wanted[4 + 14] = "ntp.fleet.test";
  wanted[4 + 10] = "8080";
  EXPECT_EQ(sent[std::size_t(First(a, "SetConfigure"))].fields, wanted);
  EXPECT_EQ(sent[std::size_t(First(b, "SetConfigure"))].fields[3], "own");
  // Saved before the write, in the backup directory; the tip says where.
  std::size_t backups = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("backups"))) backups += e.is_regular_file();
  EXPECT_EQ(backups, 2u);
  EXPECT_NE(TipOf(a, ColConfigure).find("configuration saved in " + dir.File("backups")), std::string::npos);
  const std::string& end = h.windows.messages.back().text;
  EXPECT_EQ(end.substr(end.find(':')), ": 2 verified, 1 unchanged");
  EXPECT_EQ(h.windows.messages.back().title, "Information");
}

// Check compares the same settings and writes nothing: a card changed
// behind the window's back "differs", with what differs in its tooltip.
TEST_F(FleetWindowTest, CheckMarksTheCardChangedBehindItsBack) {
  RackCard& a = Card(0);
  RackCard& b = Card(1);
  for (RackCard* c : {&a, &b}) c->config[14] = "ntp.fleet.test";
  b.config[14] = "other.test";
  SettingsWith([](HeadlessView& v) {
    EXPECT_EQ(v.Title(), kCheckSettingsTitle);
    EXPECT_EQ(v.Control(IDC_SS_OK).Text(), "Chec&k");
    v.Press(IDC_SS_GIVE_SERVER1);
    v.Type(IDC_SS_SERVER1, "ntp.fleet.test");
  });
  dlg->OnCommand(IDM_CHECK_SETTINGS);
  EXPECT_EQ(Mark(a, ColConfigure), "matches");
  EXPECT_EQ(Mark(b, ColConfigure), "differs");
  EXPECT_EQ(TipOf(b, ColConfigure), "timeServer1=other.test (wanted ntp.fleet.test)");
  // The view shows the same tip for the row.
  auto& list = View().Control(IDC_LIST);
  EXPECT_EQ(list.CellTip(dlg->Order().PlaceOf(RowOf(b)), ColConfigure), TipOf(b, ColConfigure));
  for (const auto& r : sent) EXPECT_NE(r.command, "SetConfigure");
  // The same settings again next time.
  user[IDD_SHARED_SETTINGS] = [](HeadlessView& v) {
    EXPECT_TRUE(v.Control(IDC_SS_GIVE_SERVER1).IsChecked());
    EXPECT_EQ(v.Control(IDC_SS_SERVER1).Text(), "ntp.fleet.test");
    v.Escape();
  };
  dlg->OnCommand(IDM_APPLY_SETTINGS);
}

// A card that refuses the account: its row says so, and no box of the
// controller's ("Account or Password mismatched.") comes up; the cards
// after it are not asked with the same password.
TEST_F(FleetWindowTest, AnAccountRefusedEndsItsCardAndStopsTheOthersWithoutTheControllersBox) {
  RackCard& refuses = Card(0);
  refuses.password = "other";
  RackCard& next = Card(1);
  SettingsWith([](HeadlessView& v) {
    v.Press(IDC_SS_GIVE_CONTACT);
    v.Type(IDC_SS_CONTACT, "noc");
  });
  dlg->OnCommand(IDM_APPLY_SETTINGS);
  EXPECT_EQ(Mark(refuses, ColConfigure), "refused");
  EXPECT_EQ(TipOf(refuses, ColConfigure), "the card answered \"Error\" 2 (the account or the password)");
  EXPECT_EQ(Mark(next, ColConfigure), "not reached");
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_NE(h.windows.messages[0].text.find("refused the account or the password"), std::string::npos);
}

// Save Results writes the last run's report in the command line's format,
// JSON or CSV by the name, which --retry-from reads back.
TEST_F(FleetWindowTest, SaveResultsWritesTheLastRunsReport) {
  RackCard& a = Card(0);
  RackCard& lost = Card(1);
  lost.goneAfterFetch = true;
  UpgradeWith("2", "0", "10");
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  ASSERT_TRUE(dlg->SystemMenuItemEnabled(IDM_SAVE_RESULTS));
  const std::string image = dir.File("QUIVA-NMC_2.10.bin");
  for (const char* name : {"fleet.json", "fleet.CSV"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.File(name);
    h.windows.onSaveFile = [path](const std::string& filter) {
      EXPECT_EQ(filter, kReportFilter);
      return std::optional<std::string>(path);
    };
    dlg->OnCommand(IDM_SAVE_RESULTS);
    std::string error;
    const auto report = ReadReport(path, error);
    ASSERT_TRUE(report) << error;
    ASSERT_EQ(report->size(), 2u);
    EXPECT_EQ((*report)[0].address, FromHostOrder(a.ip));
    EXPECT_EQ((*report)[0].outcome, CardOutcome::Verified);
    EXPECT_EQ((*report)[1].outcome, CardOutcome::NotBack);
    EXPECT_EQ((*report)[0].file, image);
    EXPECT_EQ((*report)[0].checksum, FirmwareChecksum(image));
    EXPECT_EQ((*report)[0].account, "admin");
    const auto retry = CardsToRetry(*report);
    ASSERT_EQ(retry.size(), 1u);
    EXPECT_EQ(retry[0].address, FromHostOrder(lost.ip));
  }
  h.windows.messages.clear();
  h.windows.onSaveFile = [this](const std::string&) { return std::optional<std::string>(dir.File("fleet.txt")); };
  dlg->OnCommand(IDM_SAVE_RESULTS);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("a report is named .json or .csv"), std::string::npos);
}

// The image's own checks at Upgrade Now: a file the cards could not be
// matched against is refused before anything is sent.
TEST_F(FleetWindowTest, UpgradeNowRefusesAnImageThatNamesNoProductAndVersion) {
  Card(0);
  const std::string junk = dir.File("junk.bin");
  std::ofstream(junk, std::ios::binary) << std::string(3000, 'x');
  h.windows.onOpenFile = [junk](const std::string&) { return std::optional<std::string>(junk); };
  user[IDD_UPGRADE_CHECKED] = [](HeadlessView& v) {
    v.Press(IDC_UC_BROWSE);
    v.Press(IDC_UC_NOW);
    EXPECT_FALSE(v.ended);
    v.Escape();
  };
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  EXPECT_EQ(Messages(), std::vector<std::string>{kNotUpgradeFile});
  EXPECT_EQ(sent.size(), 0u);
  // The file chosen stays, as the transfer dialogs' do.
  EXPECT_EQ(dlg->Files().firmwarePath, junk);
}

// A card on loopback fetches its image from the window's own TFTP server:
// the server asks the fleet tool for the file it serves, the fleet's
// fetch never opens the transfer dialogs' progress window, and the card
// gets the bytes the checksum was taken of.
struct FleetLoopbackTest : ::testing::Test, test::MainWindowHarness {};

TEST_F(FleetLoopbackTest, TheWindowsTftpServerServesAFleetCard) {
  Open(Options({test::Ethernet("lo", {{{127, 0, 0, 1}, 8}})}));
  constexpr std::uint32_t card = 0x7F000005;
  dlg->Endpoint().SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t port) {
    sent.push_back(test::ReadRequest(encoded, ip, port, Now()));
    if (sent.back().command == "Discover")
      h.loop.Post([this] { Reply("OmrikWebConfig\tDiscover\t127.0.0.5\tmac\t1.5\tQUIVA NMC\tups\t", card); });
    if (sent.back().command == "Upgrade")
      h.loop.Post([this] { Reply("OmrikWebConfig\tUpgrade\tOK\t", card); });
    return SendResult{long(encoded.size())};
  });
  const int row = Rows().AppendEntered("127.000.000.005", "admin", "pw");
  Rows().SetChecked(row, true);
  const std::string path = dir.File("QUIVA-NMC_2.10.bin");
  std::string bytes(1500, '\0');
  for (std::size_t i = 64; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  bytes.replace(14, 9, "QUIVA NMC");
  bytes.replace(30, 5, "02.10");
  std::ofstream(path, std::ios::binary) << bytes;
  h.windows.onOpenFile = [path](const std::string&) { return std::optional<std::string>(path); };
  user[IDD_UPGRADE_CHECKED] = [](HeadlessView& v) {
    v.Press(IDC_UC_BROWSE);
    v.Press(IDC_UC_VERIFY);  // fetched is enough here
    v.Press(IDC_UC_NOW);
  };
  std::string received;
  bool progressOpened = false;
  user[IDD_PROGRESS] = [&](HeadlessView& v) {
    progressOpened = true;
    v.Escape();
  };
  user[IDD_FLEET_PROGRESS] = [&](HeadlessView&) {
    // The card asks for the name it was told once its command went out.
    for (int i = 0; i < 100 && !Last("Upgrade"); ++i) h.loop.Advance(10);
    ASSERT_TRUE(Last("Upgrade"));
    UdpSocket socket;
    ASSERT_TRUE(socket.Open(0, card));
    std::string rrq("\0\1", 2);
    rrq += Last("Upgrade")->fields[2] + std::string(1, '\0') + "octet" + std::string(1, '\0');
    socket.SendTo(rrq.data(), rrq.size(), 0x7F000001, dlg->Tftp().LocalPort());
    for (int i = 0; i < 200; ++i) {
      h.loop.Advance(5);
      std::uint8_t b[600];
      for (RecvResult r; (r = socket.Receive(b, sizeof b)).length >= 0;) {
        if (r.length < 4 || b[1] != 3) continue;
        received.append(reinterpret_cast<const char*>(b + 4), std::size_t(r.length - 4));
        const std::uint8_t ack[4] = {0, 4, b[2], b[3]};
        socket.SendTo(ack, 4, 0x7F000001, dlg->Tftp().LocalPort());
        if (r.length - 4 < 512) return;
      }
    }
  };
  dlg->OnCommand(IDM_UPGRADE_CHECKED);
  EXPECT_EQ(received, bytes);
  EXPECT_EQ(Rows().Text(row, ColUpgrade), "done");
  EXPECT_FALSE(progressOpened);
  EXPECT_FALSE(dlg->ProgressRequested());
}

}  // namespace
}  // namespace corvane
