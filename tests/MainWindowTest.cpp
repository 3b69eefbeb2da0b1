// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>

#include "TestSupport.h"
#include "app/CorvaneApp.h"
#include "app/CorvaneDlg.h"

namespace corvane {
namespace {
using enum MainWindowIds::Id;
using enum InputDlgIds::Id;

using test::Encode;

// Runs the main window on a headless window system and checks its rows, commands, timers and
// messages. The fixture opens the dialog with made-up adapters, a temporary settings directory and
// a transmitter that records requests in sent. Tests act as the user through View() and as the
// cards through Reply, which hands encoded text straight to the endpoint. Pop-up dialogs are
// answered by onModal, set before the press that opens them, and h.loop.Advance drives the timers.
// Results are read from the view and from dlg->Devices(); once the list is sorted, the row numbers
// of the two can differ.
constexpr int kAllCommands[] = {IDC_ADD, IDC_MODIFY, IDC_REMOVE, IDC_DISCOVER, IDC_CONFIGURATION,
                                IDC_SELECT_ALL, IDC_DESELECT_ALL, IDC_UPGRADE, IDC_BATCH_UPGRADE,
                                IDC_BATCH_CONFIGURATION};

std::vector<Adapter> TwoAdapters() {
  return {test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}}), test::Ethernet("eth1", {{{198, 19, 4, 9}, 20}})};
}

struct MainWindowTest : ::testing::Test {
  test::Headless h;
  test::TempDir dir;
  std::unique_ptr<CCorvaneDlg> dlg;
  std::vector<std::pair<std::uint32_t, std::string>> sent;  // destination and decoded text

  // Never the machine's own adapters: the tests make up their own.
  MainWindowOptions Options() {
    MainWindowOptions o;
    o.tftpPort = 0;  // any free port: the tests need no privileges
    o.settingsDirectory = dir.Path();
    o.adapters = TwoAdapters;
    return o;
  }
  // Tests that open a second window reset dlg first, since make_unique builds the new dialog
  // before the old one is released. The transmitter goes in before Create, so a request made
  // during Create would be captured too.
  void Open(MainWindowOptions o) {
    dlg = std::make_unique<CCorvaneDlg>(h.windows, o);
    // Every request is captured here; none reaches a socket.
    dlg->Endpoint().SetTransmitter([this](std::string_view encoded, std::uint32_t ip, std::uint16_t) {
      sent.emplace_back(ip, test::Decode(std::string(encoded)));
      return SendResult{long(encoded.size())};
    });
    ASSERT_TRUE(dlg->Create());
  }
  void SetUp() override { Open(Options()); }
  HeadlessView& View() { return static_cast<HeadlessView&>(*dlg->View()); }
  bool Enabled(int id) { return View().Control(id).IsEnabled(); }
  void Reply(const std::string& text, std::uint32_t from = 0xC612000A) {
    const std::string enc = Encode(text);
    dlg->Endpoint().Receive(enc.data(), enc.size(), from);
  }
  void Discovered(const std::string& ip, const std::string& host = "", bool withHost = false) {
    Reply("OmrikWebConfig\tDiscover\t" + ip + "\tMAC-" + ip + "\t1.2\tUPS 3000\t" + (withHost ? host + "\t" : ""));
  }
  // A part given as nullopt is left blank. The handler is removed afterwards so that it does not
  // answer a dialog opened later in the test.
  void AddByHand(std::array<std::optional<int>, 4> ip, const std::string& account, const std::string& password) {
    h.windows.onModal = [&](HeadlessView& v) {
      v.TypeAddress(IDC_INPUT_ADDRESS, ip);
      v.Type(IDC_INPUT_ACCOUNT, account);
      v.Type(IDC_INPUT_PASSWORD, password);
      v.Press(IDOK);
    };
    ASSERT_TRUE(View().Press(IDC_ADD));
    h.windows.onModal = nullptr;
  }
};

TEST_F(MainWindowTest, InitialisesTitleColumnsSubnetsAndCommands) {
  EXPECT_EQ(View().Title(), "QUIVA Configurator v2.0.24");
  const auto cols = View().Control(IDC_LIST).Columns();
  ASSERT_EQ(cols.size(), 9u);
  const std::pair<const char*, int> expected[] = {{"IP Address", 130}, {"Host Name", 100}, {"Account", 80},
                                                  {"Password", 80},   {"Version", 70},     {"Model/Product", 110},
                                                  {"Mac Address", 130}, {"Upgrade", 60},  {"Configure", 80}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(cols[i].header, expected[i].first);
    EXPECT_EQ(cols[i].width, expected[i].second);
  }
  auto& combo = View().Control(IDC_LOCAL_ADDRESS);
  ASSERT_EQ(combo.Count(), 2);
  EXPECT_EQ(combo.ItemString(1), "198.19.4.9");
  EXPECT_EQ(dlg->SelectedSubnet(), 0);
  EXPECT_EQ(View().Control(IDC_SUBNET).Text(), "198.18.0.0");
  EXPECT_EQ(View().Control(IDC_MASK).Text(), "255.255.255.0");
  for (int id : kAllCommands) EXPECT_TRUE(Enabled(id)) << id;
  EXPECT_TRUE(dlg->HasTimer(kRetransmitTimer));
  EXPECT_TRUE(dlg->HasTimer(kProgressTimer));
  EXPECT_TRUE(h.windows.messages.empty());
}

TEST_F(MainWindowTest, PickingAnotherSubnetOverwritesTheEditedFields) {
  View().Type(IDC_SUBNET, "1.2.3.4");
  ASSERT_TRUE(View().Pick(IDC_LOCAL_ADDRESS, 1));
  EXPECT_EQ(View().Control(IDC_SUBNET).Text(), "198.19.0.0");
  EXPECT_EQ(View().Control(IDC_MASK).Text(), "255.255.240.0");
}

TEST_F(MainWindowTest, BusyStateDisablesEveryCommandButNeverTheListOrSubnetFields) {
  dlg->EnableCommands(false);
  for (int id : kAllCommands) EXPECT_FALSE(Enabled(id)) << id;
  for (int id : {IDC_LIST, IDC_LOCAL_ADDRESS, IDC_SUBNET, IDC_MASK}) EXPECT_TRUE(Enabled(id)) << id;
  dlg->EnableCommands(true);
  for (int id : kAllCommands) EXPECT_TRUE(Enabled(id)) << id;
}

TEST_F(MainWindowTest, WithoutATftpSocketTheTransferCommandsStayOff) {
  // Holds a port of its own for the whole test, so opening TFTP on the same number must fail.
  UdpSocket taken;
  ASSERT_TRUE(taken.Open(0, 0));
  dlg.reset();
  h.windows.messages.clear();
  MainWindowOptions o = Options();
  o.tftpPort = taken.LocalPort();
  Open(o);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Can't open TFTP port, network fail!");
  EXPECT_EQ(h.windows.messages[0].title, "Error");
  EXPECT_FALSE(dlg->TftpReady());
  EXPECT_FALSE(dlg->HasTimer(kRetransmitTimer));
  dlg->EnableCommands(false);
  dlg->EnableCommands(true);  // as at the end of a discovery
  for (int id : {IDC_DISCOVER, IDC_CONFIGURATION, IDC_ADD, IDC_MODIFY, IDC_REMOVE, IDC_SELECT_ALL, IDC_DESELECT_ALL})
    EXPECT_TRUE(Enabled(id)) << id;
  // Enabling is not unconditional: the three transfer commands also need the TFTP socket, while
  // Configuration sends its request through the protocol endpoint and comes back.
  for (int id : {IDC_UPGRADE, IDC_BATCH_UPGRADE, IDC_BATCH_CONFIGURATION}) EXPECT_FALSE(Enabled(id)) << id;
}

TEST_F(MainWindowTest, WithoutAProtocolEndpointAllTenCommandsAreOffFromTheStart) {
  dlg.reset();
  h.windows.messages.clear();
  // Use up the descriptors this process may open, so the socket cannot be had.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  // open returns the lowest free number and close frees it again. RLIMIT_NOFILE is one more than
  // the highest number allowed, so with next = 7 descriptors 0 to 6 keep working and a new one,
  // which would be 7, is refused.
  const int next = ::open("/dev/null", O_RDONLY);
  ::close(next);
  rlimit tight = old;
  tight.rlim_cur = rlim_t(next);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  MainWindowOptions o = Options();
  o.tftpPort = 69;
  // Built here and not through Open, because the limit has to bite in the constructor, where the
  // endpoint's socket is opened, and be lifted again before Create.
  dlg = std::make_unique<CCorvaneDlg>(h.windows, o);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  ASSERT_TRUE(dlg->Create());
  EXPECT_FALSE(dlg->EndpointReady());
  // The TFTP socket may fail as well and add its own message; the one about the UDP port has to
  // come first.
  ASSERT_GE(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Can't open UDP port, network fail!");
  for (int id : kAllCommands) EXPECT_FALSE(Enabled(id)) << id;
  dlg->StartDiscovery();  // does nothing at all
  EXPECT_FALSE(dlg->HasTimer(kControllerTimer));
}

TEST_F(MainWindowTest, DoubleClickOpensTheCardsPageWithoutLeadingZeros) {
  View().DoubleClickRow(IDC_LIST, 0);  // no rows: nothing
  AddByHand({10, 0, 0, 1}, "admin", "pw");
  ASSERT_EQ(View().Control(IDC_LIST).Cell(0, ColAddress), "010.000.000.001");
  dlg->Devices().Select(-1);
  dlg->OnDoubleClick(IDC_LIST);
  EXPECT_TRUE(h.windows.opened.empty());
  ASSERT_TRUE(View().DoubleClickRow(IDC_LIST, 0));
  EXPECT_EQ(h.windows.opened, std::vector<std::string>{"http://10.0.0.1"});
}

TEST_F(MainWindowTest, TheListViewMirrorsTheModelAndReportsTheUsersClicks) {
  AddByHand({10, 0, 0, 1}, "admin", "secret");
  AddByHand({10, 0, 0, 2}, "root", "");
  auto& list = View().Control(IDC_LIST);
  ASSERT_EQ(list.RowCount(), 2);
  // The second password is empty, yet it shows the same eight stars, so the mask gives away
  // neither the text nor its length.
  EXPECT_EQ(list.Cell(1, ColPassword), "********");
  EXPECT_EQ(list.SelectedRow(), 1);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < kColumns; ++c) EXPECT_NE(list.Cell(r, c), "secret");
  View().ClickRow(IDC_LIST, 0);
  EXPECT_EQ(dlg->Devices().Selected(), 0);
  View().ToggleRow(IDC_LIST, 1);
  EXPECT_TRUE(dlg->Devices().IsChecked(1));
  View().Press(IDC_DESELECT_ALL);
  EXPECT_FALSE(list.RowChecked(1));
  View().Press(IDC_SELECT_ALL);
  EXPECT_TRUE(list.RowChecked(0) && list.RowChecked(1));
  // Both rows are checked, but Remove takes just the selected one, row 0; the other moves up and
  // becomes selected.
  View().Press(IDC_REMOVE);
  ASSERT_EQ(list.RowCount(), 1);
  EXPECT_EQ(list.Cell(0, ColAccount), "root");
  EXPECT_EQ(list.SelectedRow(), 0);
}

TEST_F(MainWindowTest, DiscoverReplyAddsOrRefreshesARow) {
  Discovered("198.18.0.20");
  auto& list = View().Control(IDC_LIST);
  ASSERT_EQ(dlg->Devices().Count(), 1);
  // A card found by discovery has no known password; the question marks set it apart from the
  // stars of an entered one.
  EXPECT_EQ(list.Cell(0, ColPassword), "????????");
  EXPECT_EQ(list.Cell(0, ColHostName), "");
  EXPECT_EQ(list.Cell(0, ColMac), "MAC-198.18.0.20");
  EXPECT_EQ(list.Cell(0, ColVersion), "1.2");
  EXPECT_EQ(list.Cell(0, ColModel), "UPS 3000");
  EXPECT_EQ(dlg->Devices().Selected(), 0);

  // The user enters the account; a later reply refreshes only the card's own columns.
  h.windows.onModal = [](HeadlessView& v) {
    v.Type(IDC_INPUT_ACCOUNT, "admin");
    v.Type(IDC_INPUT_PASSWORD, "pw");
    v.Press(IDOK);
  };
  View().Press(IDC_MODIFY);
  View().ToggleRow(IDC_LIST, 0);
  ASSERT_EQ(list.Cell(0, ColAddress), "198.018.000.020");  // Modify padded the address
  // One card, one row: every form of its address finds it; the row keeps
  // the text it shows.
  Discovered("198.18.000.020", "x", true);
  Discovered("198.18.0.20", "ups-a", true);
  Discovered("198.18.0.20");  // without the host name field: the column stays
  ASSERT_EQ(dlg->Devices().Count(), 1);
  EXPECT_EQ(list.Cell(0, ColAddress), "198.018.000.020");
  EXPECT_EQ(dlg->Devices().Text(0, ColAccount), "admin");
  EXPECT_EQ(dlg->Devices().Password(0), "pw");
  EXPECT_TRUE(dlg->Devices().IsChecked(0));
  EXPECT_EQ(list.Cell(0, ColHostName), "ups-a");
}

// The case: the user modifies the card a discovery listed, then
// presses Discover again; the card's reply lands on its row and the
// selection stays where the user put it.
TEST_F(MainWindowTest, ModifyThenDiscoverLeavesOneRowPerCard) {
  Discovered("198.18.0.10", "ups-a", true);
  Discovered("198.18.0.11", "ups-b", true);
  ASSERT_TRUE(View().ClickRow(IDC_LIST, 0));
  h.windows.onModal = [](HeadlessView& v) {
    v.Type(IDC_INPUT_ACCOUNT, "admin");
    v.Press(IDOK);
  };
  ASSERT_TRUE(View().Press(IDC_MODIFY));
  h.windows.onModal = nullptr;
  ASSERT_TRUE(View().Press(IDC_DISCOVER));
  // The answers come back in the other order, so a row matched by arrival and not by address would
  // get the wrong host name.
  Discovered("198.18.0.11", "ups-b", true);
  Discovered("198.18.0.10", "ups-a2", true);
  auto& list = View().Control(IDC_LIST);
  ASSERT_EQ(dlg->Devices().Count(), 2);
  ASSERT_EQ(list.RowCount(), 2);
  EXPECT_EQ(list.Cell(0, ColAddress), "198.018.000.010");
  EXPECT_EQ(list.Cell(0, ColHostName), "ups-a2");
  EXPECT_EQ(list.Cell(0, ColAccount), "admin");
  EXPECT_EQ(dlg->Devices().Selected(), 0);
  EXPECT_EQ(list.SelectedRow(), 0);
}

// A click on a column header sorts the list as the user sees it: each row
// keeps its check mark, account and password, the selection stays on its
// card, the commands act on the row the user clicked, and a row added later
// takes its place. Until then rows stand in the order they came.
TEST_F(MainWindowTest, AClickOnAHeaderSortsTheListAndEveryRowKeepsItsOwn) {
  Discovered("198.18.0.100");
  AddByHand({198, 18, 0, 9}, "nine", "pw9");
  Discovered("198.18.0.20");
  AddByHand({10, 0, 0, 1}, "ten", "pw10");
  auto& list = View().Control(IDC_LIST);
  const auto shown = [&](int column) {
    std::vector<std::string> cells;
    for (int r = 0; r < list.RowCount(); ++r) cells.push_back(list.Cell(r, column));
    return cells;
  };
  using Cells = std::vector<std::string>;
  // These places are also the model's row numbers, 0 to 3, which sorting leaves as they are.
  EXPECT_EQ(shown(ColAddress), (Cells{"198.18.0.100", "198.018.000.009", "198.18.0.20", "010.000.000.001"}));
  EXPECT_EQ(list.SortColumn(), -1);
  ASSERT_TRUE(View().ToggleRow(IDC_LIST, 3));  // 10.0.0.1
  ASSERT_TRUE(View().ClickRow(IDC_LIST, 0));   // 198.18.0.100

  ASSERT_TRUE(View().ClickHeader(IDC_LIST, ColAddress));
  EXPECT_EQ(shown(ColAddress), (Cells{"010.000.000.001", "198.018.000.009", "198.18.0.20", "198.18.0.100"}));
  EXPECT_EQ(shown(ColAccount), (Cells{"ten", "nine", "", ""}));
  EXPECT_EQ(list.SortColumn(), ColAddress);
  EXPECT_TRUE(list.SortAscending());
  for (int place = 0; place < 4; ++place) EXPECT_EQ(list.RowChecked(place), place == 0) << place;
  EXPECT_EQ(list.SelectedRow(), 3);
  EXPECT_EQ(dlg->Devices().Text(dlg->Devices().Selected(), ColAddress), "198.18.0.100");
  // The list itself keeps its order: its rows, passwords and checks are where they were.
  EXPECT_EQ(dlg->Devices().Password(1), "pw9");
  EXPECT_TRUE(dlg->Devices().IsChecked(3));

  // Modify opens on the row the user clicks, with that row's own password.
  ASSERT_TRUE(View().ClickRow(IDC_LIST, 1));
  std::string passwordShown;
  h.windows.onModal = [&](HeadlessView& v) {
    passwordShown = v.Control(IDC_INPUT_PASSWORD).Text();
    v.Type(IDC_INPUT_ACCOUNT, "nine-b");
    v.Press(IDOK);
  };
  ASSERT_TRUE(View().Press(IDC_MODIFY));
  h.windows.onModal = nullptr;
  EXPECT_EQ(passwordShown, "pw9");
  EXPECT_EQ(list.Cell(1, ColAccount), "nine-b");
  // Place 0 in the view is model row 3, so the view's number has to be translated before the model
  // changes.
  ASSERT_TRUE(View().ToggleRow(IDC_LIST, 0));
  EXPECT_FALSE(dlg->Devices().IsChecked(3));

  // A new card takes its place in the sorted list and, as discovery does, the selection.
  Discovered("198.18.0.50");
  EXPECT_EQ(shown(ColAddress),
            (Cells{"010.000.000.001", "198.018.000.009", "198.18.0.20", "198.18.0.50", "198.18.0.100"}));
  // The new card is appended to the model as row 4 but shown at place 3, between .20 and .100.
  EXPECT_EQ(list.SelectedRow(), 3);
  EXPECT_EQ(dlg->Devices().Selected(), 4);

  // Again: the other way round. Remove takes the row the user sees selected.
  ASSERT_TRUE(View().ClickHeader(IDC_LIST, ColAddress));
  EXPECT_FALSE(list.SortAscending());
  EXPECT_EQ(shown(ColAddress),
            (Cells{"198.18.0.100", "198.18.0.50", "198.18.0.20", "198.018.000.009", "010.000.000.001"}));
  EXPECT_EQ(list.SelectedRow(), 1);
  // Place 1 in descending order is model row 4; taking the view's place as a model number would
  // delete 198.18.0.9.
  ASSERT_TRUE(View().Press(IDC_REMOVE));
  EXPECT_EQ(shown(ColAddress), (Cells{"198.18.0.100", "198.18.0.20", "198.018.000.009", "010.000.000.001"}));
  EXPECT_EQ(dlg->Devices().Count(), 4);
  EXPECT_EQ(dlg->Devices().FindByIp("198.18.0.50"), -1);
}

// Sorted by a column that a reply fills in, each card moves to its place as
// its reply arrives; the selection stays on its card.
TEST_F(MainWindowTest, RowsSortedByVersionTakeTheirPlaceAsRepliesComeIn) {
  const auto reply = [&](const std::string& ip, const std::string& version) {
    Reply("OmrikWebConfig\tDiscover\t" + ip + "\tmac\t" + version + "\tUPS\t");
  };
  reply("198.18.0.10", "2.9");
  ASSERT_TRUE(View().ClickHeader(IDC_LIST, ColVersion));
  reply("198.18.0.11", "2.10");
  reply("198.18.0.12", "2.0.24");
  reply("198.18.0.13", "v2.05");
  auto& list = View().Control(IDC_LIST);
  std::vector<std::string> order;
  for (int r = 0; r < list.RowCount(); ++r) order.push_back(list.Cell(r, ColVersion));
  // Versions compare part by part as numbers, with a leading v ignored: the second parts run 0,
  // 05, 9, 10. As text, 2.10 would come before 2.9.
  EXPECT_EQ(order, (std::vector<std::string>{"2.0.24", "v2.05", "2.9", "2.10"}));
  EXPECT_EQ(list.Cell(list.SelectedRow(), ColAddress), "198.18.0.13");
  reply("198.18.0.10", "2.11");  // upgraded: it moves to the end
  EXPECT_EQ(list.Cell(3, ColAddress), "198.18.0.10");
  EXPECT_EQ(list.Cell(list.SelectedRow(), ColAddress), "198.18.0.13");
}

TEST_F(MainWindowTest, AReplyMissingARequiredFieldIsDroppedWhole) {
  // A field counts only when a tab ends it. Here the model is the last text and has none, so no
  // row is added, not even with the fields that were complete.
  Reply("OmrikWebConfig\tDiscover\t198.18.0.20\tmac\t1.2\tmodel");  // model has no tab
  EXPECT_EQ(dlg->Devices().Count(), 0);
  // The same rule drops the host name, but that field may be missing, so the row is added with an
  // empty one.
  Reply("OmrikWebConfig\tDiscover\t198.18.0.20\tmac\t1.2\tmodel\thost");  // host without tab: optional
  ASSERT_EQ(dlg->Devices().Count(), 1);
  EXPECT_EQ(dlg->Devices().Text(0, ColHostName), "");
}

TEST_F(MainWindowTest, AFullListTellsTheUserOncePerDiscovery) {
  for (int i = 0; i < kMaxDevices; ++i) Discovered("198.18." + std::to_string(i / 200) + "." + std::to_string(i % 200 + 1));
  ASSERT_EQ(dlg->Devices().Count(), kMaxDevices);
  h.windows.messages.clear();
  Discovered("198.18.9.1");
  Discovered("198.18.9.2");
  Discovered("198.18.0.1");  // known rows still refresh
  EXPECT_EQ(dlg->Devices().Count(), kMaxDevices);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Too many Devices, you can't add any more.");
  EXPECT_EQ(h.windows.messages[0].title, "Warning");
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::None);  // as Add shows it
  View().Type(IDC_SUBNET, "bad");  // a new discovery (it sends nothing with these fields)
  View().Press(IDC_DISCOVER);
  Discovered("198.18.9.3");
  // One from before, one for the bad subnet field, and one for the full list, which the new
  // discovery allows to be reported again.
  EXPECT_EQ(h.windows.messages.size(), 3u);
}

TEST_F(MainWindowTest, DiscoverWithBadFieldsWarnsAndTheCountdownEndsBusy) {
  View().Type(IDC_MASK, "255.255.255");
  ASSERT_TRUE(View().Press(IDC_DISCOVER));
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, kCheckSubnetFields);
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
  // Nothing was sent, yet the commands go off all the same; the window stays busy for three
  // one-second ticks of the controller's timer.
  EXPECT_FALSE(Enabled(IDC_DISCOVER));
  h.loop.Advance(2000);
  EXPECT_FALSE(Enabled(IDC_DISCOVER));
  h.loop.Advance(1000);
  EXPECT_TRUE(Enabled(IDC_DISCOVER));
  EXPECT_FALSE(dlg->HasTimer(kControllerTimer));
}

TEST_F(MainWindowTest, DiscoverWithoutASubnetSendsNothingAndEndsBusyAfterThreeTicks) {
  dlg.reset();
  MainWindowOptions o = Options();
  o.adapters = [] { return std::vector<Adapter>{}; };
  Open(o);
  EXPECT_EQ(View().Control(IDC_LOCAL_ADDRESS).Count(), 0);
  EXPECT_EQ(View().Control(IDC_SUBNET).Text(), "");
  View().Press(IDC_DISCOVER);
  // No adapter means no subnet and no sweep at all, but the countdown still runs. Empty fields,
  // unlike malformed ones, bring up no warning.
  EXPECT_EQ(dlg->Sweep(), nullptr);
  EXPECT_FALSE(Enabled(IDC_ADD));
  h.loop.Advance(3000);
  EXPECT_TRUE(Enabled(IDC_ADD));
  EXPECT_TRUE(h.windows.messages.empty());
}

// A SetConfigure to 198.18.0.20 is pending: another host's "OK" is no
// answer; the card's own is.
TEST_F(MainWindowTest, RepliesFromAnotherHostThanTheAddressedCardAreIgnored) {
  Discovered("198.18.0.20");
  ASSERT_TRUE(View().Press(IDC_CONFIGURATION));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, 0xC6120014u);
  // Set before the answer arrives, since the dialog opens on a later timer tick. OK without edits
  // writes the values back.
  h.windows.onModal = [](HeadlessView& v) { v.Press(IDOK); };
  Reply("OmrikWebConfig\tConfigure\tc\th\tl\t198.18.0.20\t255.255.255.0\t198.18.0.1\t198.18.0.1\t0\t1\t0\t80\t23\t"
        "1\t27\tntp\t\t11\t02\t28\t23\t59\t07\t",
        0xC6120014);
  h.loop.Advance(1000);  // the dialog opens and OK writes back
  h.windows.onModal = nullptr;
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].second.substr(0, 21), "Corvane\tSetConfigure\t");
  EXPECT_EQ(dlg->Controller().State(), OperationState::AwaitSetConfigure);
  // Word for word the text of the real answer below, so only the sender's address (0x63 = 99, 0x14
  // = 20) can tell the two apart.
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", 0xC6120063);  // forged by 198.18.0.99
  EXPECT_TRUE(h.windows.messages.empty());
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", 0xC6120014);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Update successful.");
  EXPECT_EQ(dlg->Controller().State(), OperationState::Idle);
}

TEST_F(MainWindowTest, SettingsComeFromTheStartDirectoryAndNothingIsSavedAtShutdown) {
  dlg.reset();
  // The stream is a temporary, so the file is written and closed before Open reads it. The window
  // from SetUp started without it and was dropped above.
  std::ofstream(dir.File("Corvane.ini"), std::ios::binary) << "/x/fw.bin\r\nfw.bin\r\n";
  Open(Options());
  EXPECT_EQ(dlg->Files().firmwareName, "fw.bin");
  dlg->Files().configName = "snmp.ini";
  dlg->DestroyWindow();
  dlg.reset();
  std::ifstream in(dir.File("Corvane.ini"), std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "/x/fw.bin\r\nfw.bin\r\n");
}

TEST_F(MainWindowTest, EscapeEndsTheProgramAndTheAboutItemOpensTheAboutBox) {
  dlg.reset();
  std::vector<int> shown;
  // Runs twice, one call inside the other: the first is for the main window, and its IDM_ABOUTBOX
  // command opens the about box, which calls this again and ends in the else branch.
  h.windows.onModal = [&](HeadlessView& v) {
    shown.push_back(v.TemplateId());
    if (v.TemplateId() == IDD_CORVANE_DIALOG) {
      auto& main = static_cast<CCorvaneDlg&>(v.Dialog());
      EXPECT_EQ(main.SystemMenuItems().at(0).second, "&About Corvane...");
      main.OnCommand(IDM_ABOUTBOX);
      v.Escape();
    } else {
      v.Press(IDOK);
    }
  };
  CCorvaneApp app;
  EXPECT_EQ(app.InitInstance(h.windows, Options()), 0);
  EXPECT_EQ(shown, (std::vector<int>{IDD_CORVANE_DIALOG, IDD_ABOUTBOX}));
  EXPECT_EQ(h.windows.unfinishedModals, 0);
}

TEST_F(MainWindowTest, TheInertCommandsDoNothing) {
  // The list is empty, so these commands have no row to work on and return without a message, a
  // timer or the busy state.
  for (int id : {IDC_CONFIGURATION, IDC_UPGRADE, IDC_BATCH_UPGRADE, IDC_BATCH_CONFIGURATION}) View().Press(id);
  EXPECT_TRUE(h.windows.messages.empty());
  EXPECT_FALSE(dlg->HasTimer(kControllerTimer));
  EXPECT_FALSE(dlg->Busy());
}

}  // namespace
}  // namespace corvane
