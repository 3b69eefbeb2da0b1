// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "WindowHarness.h"

namespace corvane {
namespace {

using enum ConfigurationIds::Id;
using MainIds = MainWindowIds::Id;

// Drives the Configuration dialog end to end through the main window harness, with scripted
// replies standing in for the card and a scripted user for the person at the dialog. A test
// presses Configuration, feeds the card's reply and ticks once. That tick opens the dialog and
// runs the current script to its end, so a script must be set before the tick, and what was sent
// can be checked right after it. Requests collect in one list and messages in another, and both
// outlive a single opening, so tests that open the dialog repeatedly clear them or look at the
// newest entry. A write left unanswered keeps the window busy for ten ticks.
constexpr std::uint32_t kCard = 0x0A000001;  // 10.0.0.1, the row "010.000.000.001"
constexpr std::uint32_t kOther = 0x0A000009;

// What the card reports, field by field, and what an unchanged OK writes back
// (numbers as "%d" prints them, IPv6 in its text form; the administrator's
// user limit 3, shown as "Allow Any" and left so, goes back as the card's 3).
const std::vector<std::string> kCardFields = {
    "ups contact", "ups-lab", "rack 4", "10.0.0.1", "255.0.0.0", "10.0.0.254", "10.0.0.53", "0", "1", "0",
    "8080", "23", "1", "27", "pool.ntp.org", "", "11", "02", "28", "23", "59", "07", "3", "FE80::1", "64",
    "fe80::fe", "2001:db8::53", "0"};
// Differs from the card's fields in three places: "02" and "07" lose their leading zero at indexes
// 17 and 21, and "FE80::1" comes back in lower case at index 23.
const std::vector<std::string> kWrittenBack = {
    "ups contact", "ups-lab", "rack 4", "10.0.0.1", "255.0.0.0", "10.0.0.254", "10.0.0.53", "0", "1", "0",
    "8080", "23", "1", "27", "pool.ntp.org", "", "11", "2", "28", "23", "59", "7", "3", "fe80::1", "64",
    "fe80::fe", "2001:db8::53", "0"};

// Ends each field with a tab, the last one too, as the replies need. n must not exceed the number
// of fields, since nothing checks it here.
std::string Fields(const std::vector<std::string>& f, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += f[i] + "\t";
  return s;
}

// The real main window with the card 10.0.0.1 in its list, on an adapter
// of the card's classful network (every request goes straight to the card),
// and a scripted user at the Configuration dialog.
struct ConfigurationTest : ::testing::Test, test::MainWindowHarness {
  // Stays in force for later openings until a test replaces it. A test that sets none presses OK
  // on the unchanged values.
  std::function<void(HeadlessView&)> script = [](HeadlessView& v) { v.Press(IDOK); };
  int opened = 0;

  void SetUp() override {
    Open(Options({test::Ethernet("eth0", {{{10, 0, 0, 100}, 8}})}));
    Rows().AppendEntered("010.000.000.001", "admin", "pw");
    Rows().SetText(0, ColVersion, "2.0");
    // Runs while the dialog is open, inside the tick that opened it. It reads script at that
    // moment, so a test can swap the script between two openings.
    user[IDD_CONFIGURATION] = [this](HeadlessView& v) {
      ++opened;
      // The operation is already back to Idle when the dialog opens, which is why a script may
      // tick without setting off a timeout.
      EXPECT_EQ(dlg->Controller().State(), OperationState::Idle) << "ticks inside the dialog must find nothing to do";
      script(v);
      if (!v.ended) v.Press(IDCANCEL);  // a script that leaves it open gives up
    };
  }

  // The user selects the card's row and presses Configuration... once the
  // button is on again; true when Configure went out.
  bool Start() {
    // Lets the wait of an earlier, unanswered write run out, which takes ten ticks at most. The
    // bound of 20 keeps a window that never frees itself from hanging the test.
    for (int i = 0; i < 20 && dlg->Busy(); ++i) Tick();
    Rows().Select(0);
    // Counted after the ticks above, so the check below concerns only what this press sends.
    const std::size_t before = sent.size();
    return View().Press(MainIds::IDC_CONFIGURATION) && sent.size() == before + 1 && sent.back().command == "Configure";
  }
  // n cuts the reply short: 22 fields have neither user limits nor IPv6, 23 add the user limits,
  // and 28 carry everything.
  void Answer(const std::vector<std::string>& f = kCardFields, std::size_t n = 28, std::uint32_t from = kCard) {
    Reply("OmrikWebConfig\tConfigure\t" + Fields(f, n), from);
  }
  // Hides the harness's function of the same name to make kCard the default sender. The qualified
  // call is needed, because an unqualified one would call this function again without end.
  void Reply(const std::string& text, std::uint32_t from = kCard) { MainWindowHarness::Reply(text, from); }
  // Configuration pressed, the card answers, the next tick opens the dialog.
  void OpenDialog(const std::vector<std::string>& f = kCardFields, std::size_t n = 28) {
    // A failure here leaves only this helper. The calling test runs on, so its own checks still
    // have to hold up when no dialog was opened.
    ASSERT_TRUE(Start());
    Answer(f, n);
    // Returns only after the dialog has ended, because the script runs within this tick.
    Tick();
  }
  // The configuration fields of the last SetConfigure (after the four row fields).
  std::vector<std::string> Written() const {
    // Finds the newest write, which may stem from an earlier opening unless the test cleared the
    // list. With none sent the result is empty, so tests check the size before they index into it.
    const test::SentRequest* r = Last("SetConfigure");
    if (!r) return {};
    // With the four row fields skipped, an index here means the same field as in kCardFields, for
    // example 13 for the time zone.
    return {r->fields.begin() + 4, r->fields.end()};
  }
  const ConfigurationOperation& Operation() { return dlg->Operations().Configuration(); }
  bool Busy() const { return dlg->Busy(); }
  const OperationController& Controller() const { return dlg->Controller(); }
  // Works on its own copy, so the shared constants stay as they are and calls can be nested to
  // change several fields.
  static std::vector<std::string> With(std::vector<std::string> f, std::size_t index, const std::string& text) {
    f[index] = text;
    return f;
  }
};


// The wait for a Configure reply lasts three ticks: still busy after two, over after the third.
// Unlike an unanswered write, it ends without a message.
TEST_F(ConfigurationTest, ConfigureAsksTheCapturedCardAndSilenceEndsQuietly) {
  ASSERT_TRUE(Start());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].command, "Configure");
  EXPECT_EQ(sent[0].ip, kCard);
  EXPECT_EQ(sent[0].port, kDevicePort);
  EXPECT_EQ(sent[0].fields, (std::vector<std::string>{"010.000.000.001", "", "admin", "pw"}));
  EXPECT_TRUE(Busy());
  Tick(2);
  EXPECT_TRUE(Busy());
  Tick();
  EXPECT_FALSE(Busy());
  Tick(5);
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(h.windows.messages.empty());
  EXPECT_EQ(Controller().State(), OperationState::Idle);
}

TEST_F(ConfigurationTest, TheDialogOpensOnTheNextTickWithTheCardsValues) {
  script = [](HeadlessView& v) {
    const auto text = [&](int id) { return v.Control(id).Text(); };
    EXPECT_EQ(v.Title(), "Configuration");
    EXPECT_EQ(text(IDC_HOST_NAME), "ups-lab");
    EXPECT_EQ(text(IDC_CONTACT), "ups contact");
    EXPECT_EQ(text(IDC_LOCATION), "rack 4");
    // Put together from the fields "11", "02" and "28": the card sends the year as two digits
    // counted from 2000, and the dialog shows the month first.
    EXPECT_EQ(text(IDC_DATE), "02/28/2011");
    EXPECT_EQ(text(IDC_TIME), "23:59:07");
    EXPECT_EQ(text(IDC_HTTP_PORT), "8080");
    EXPECT_EQ(text(IDC_TIME_SERVER1), "pool.ntp.org");
    EXPECT_EQ(text(IDC_IPV6_ADDRESS), "fe80::1");
    EXPECT_EQ(text(IDC_IPV6_PREFIX), "64");
    EXPECT_EQ(text(IDC_IP_ADDRESS), "10.0.0.1");
    EXPECT_EQ(text(IDC_DNS), "10.0.0.53");
    // Radio values: 1 - flag for the Enable/Disable pairs, the mode as it is,
    // and "Allow Any" for a user class whose two bits are not both 0.
    for (int id : {IDC_DHCP_DISABLE, IDC_HTTP_ENABLE, IDC_TELNET_DISABLE, IDC_MANUAL, IDC_ADMIN_ANY, IDC_MANAGER_LAN,
                   IDC_READONLY_LAN, IDC_DHCPV6_DISABLE})
      EXPECT_TRUE(v.Control(id).IsChecked()) << id;
    for (int id : {IDC_DHCP_ENABLE, IDC_HTTP_DISABLE, IDC_TELNET_ENABLE, IDC_SNTP, IDC_ADMIN_LAN, IDC_MANAGER_ANY,
                   IDC_READONLY_ANY, IDC_DHCPV6_ENABLE})
      EXPECT_FALSE(v.Control(id).IsChecked()) << id;
    auto& zones = v.Control(IDC_TIME_ZONE);
    // If this fails it leaves only the script. The fixture then cancels the dialog, and the test
    // goes on.
    ASSERT_EQ(zones.Count(), 28);
    EXPECT_EQ(zones.ItemString(0), "GMT-12 Eniwetok,Kwajalein");
    EXPECT_EQ(zones.ItemString(9), "GMT-03:30 Newfoundland");
    // The card's zone number is used directly as the list index, so 27 selects the last of the 28
    // entries.
    EXPECT_EQ(zones.CurSel(), 27);
    EXPECT_EQ(zones.ItemString(27), "GMT+12 Auckland,Wellington");
    for (int id : {IDC_HOST_NAME, IDC_CONTACT, IDC_LOCATION}) EXPECT_EQ(v.Control(id).LimitText(), 16) << id;
    EXPECT_EQ(v.Control(IDC_TIME_SERVER1).LimitText(), 51);
    EXPECT_EQ(v.Control(IDC_TIME_SERVER2).LimitText(), 52);
    v.Press(IDCANCEL);
  };
  ASSERT_TRUE(Start());
  Answer();
  // The reply only stores the values and changes the state. Opening the dialog is left to the next
  // tick.
  EXPECT_EQ(Controller().State(), OperationState::ConfigReceived);
  EXPECT_EQ(opened, 0);
  Tick();
  EXPECT_EQ(opened, 1);
  // Longer than the ten ticks a write would wait, so a write sent by mistake would also show up as
  // a timeout.
  Tick(12);
  EXPECT_TRUE(Written().empty());  // Cancel sends nothing
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(Controller().State(), OperationState::Idle);
}

// The write carries as many fields as the reply did, so a card that sent 22 fields never gets user
// limits or IPv6 values back.
TEST_F(ConfigurationTest, OkWritesBackExactlyTheFieldsTheReplyHad) {
  for (std::size_t n : {22u, 23u, 28u}) {
    SCOPED_TRACE(n);
    // Without this, a round that sent nothing would find the write of the round before and pass.
    sent.clear();
    OpenDialog(kCardFields, n);
    const test::SentRequest* r = Last("SetConfigure");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->ip, kCard);
    EXPECT_EQ(std::vector<std::string>(r->fields.begin(), r->fields.begin() + 4),
              (std::vector<std::string>{"010.000.000.001", "", "admin", "pw"}));
    EXPECT_EQ(Written(), std::vector<std::string>(kWrittenBack.begin(), kWrittenBack.begin() + long(n)));
    EXPECT_EQ(Controller().State(), OperationState::AwaitSetConfigure);
    EXPECT_EQ(Controller().Countdown(), 10);
    EXPECT_TRUE(Busy());
    // Ends the wait, so the next round can press Configuration without ticking through the
    // countdown.
    Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  }
}

TEST_F(ConfigurationTest, OkAfterFourTicksOrSilenceForTen) {
  OpenDialog();
  Tick(4);
  Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Update successful.");
  EXPECT_EQ(h.windows.messages[0].title, "Information");
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::None);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(Controller().State(), OperationState::Idle);
  // Passes the point where the first wait would have run out: once answered, it must not produce a
  // timeout message as well.
  Tick(10);
  EXPECT_EQ(h.windows.messages.size(), 1u);

  h.windows.messages.clear();
  OpenDialog();
  // Taken after the dialog has closed. OK was pressed within the tick that opened it, so this is
  // the time of the write.
  const std::int64_t second = Now();
  Tick(9);
  EXPECT_TRUE(h.windows.messages.empty());
  // The window is free again after this reply, but the countdown keeps running and still ends in
  // the warning at the tenth tick.
  Reply("OmrikWebConfig\tSetConfigure\tBusy\t");  // another word: only busy ends
  EXPECT_FALSE(Busy());
  EXPECT_TRUE(h.windows.messages.empty());
  Tick();
  ASSERT_EQ(Messages(), std::vector<std::string>{"No response from the SNMP/Web device."});
  EXPECT_EQ(Now() - second, 10);
  EXPECT_EQ(h.windows.messages[0].title, "Warning");
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
}

TEST_F(ConfigurationTest, OpeningRulesFollowVersionModelAndTheReplysBlocks) {
  // The cases fit a comparison of versions as decimal numbers, not part by part. "1.9" counts as
  // more than "1.12" and shows the reset button, while "1.100" equals 1.1 and does not. A leading
  // "V" is skipped, and an empty version shows neither button. The model "Projector" shows the
  // reset button even at 1.0, but only in exactly this spelling.
  const struct {
    const char* version;
    const char* model;
    bool reset, snmp, projector;
  } cases[] = {
      {"2.0", "UPS 3000", true, true, false},   {"1.12", "UPS 3000", true, false, false},
      {"1.11", "UPS 3000", false, false, false}, {"V2.05", "UPS 3000", true, true, false},
      {"1.100", "UPS 3000", false, false, false}, {"", "UPS 3000", false, false, false},
      {"1.9", "UPS 3000", true, false, false},  {"1.0", "Projector", true, false, true},
      {"1.0", "projector", false, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.version + std::string(" ") + k.model);
    // Set before the dialog is opened, since the opening rules take version and model from the
    // card's row.
    Rows().SetText(0, ColVersion, k.version);
    Rows().SetText(0, ColModel, k.model);
    script = [&](HeadlessView& v) {
      EXPECT_EQ(v.Control(IDC_RESET_DEFAULT).IsVisible(), k.reset);
      EXPECT_EQ(v.Control(IDC_SNMPV3).IsVisible(), k.snmp);
      EXPECT_EQ(v.Control(IDC_MANAGER_LABEL).Text(), k.projector ? "General User:" : "Device Manager:");
      // A projector has one user class fewer: the read-only label is emptied and its two radios
      // are hidden below.
      EXPECT_EQ(v.Control(IDC_READONLY_LABEL).Text(), k.projector ? "" : "Read Only User:");
      EXPECT_EQ(v.Control(IDC_READONLY_LAN).IsVisible(), !k.projector);
      EXPECT_EQ(v.Control(IDC_READONLY_ANY).IsVisible(), !k.projector);
      v.Press(IDCANCEL);
    };
    OpenDialog();
  }
  // Without user limits and IPv6 their controls are off; the "*Disable"
  // button of DHCPv6 stays on, and OK still succeeds.
  const int limitRadios[] = {IDC_ADMIN_LAN, IDC_ADMIN_ANY, IDC_MANAGER_LAN, IDC_MANAGER_ANY, IDC_READONLY_LAN,
                             IDC_READONLY_ANY};
  const int ipv6Controls[] = {IDC_DHCPV6_ENABLE, IDC_IPV6_PREFIX, IDC_IPV6_ADDRESS, IDC_IPV6_GATEWAY, IDC_IPV6_DNS};
  // The row still has the last version and model from the table above. Each OK here goes
  // unanswered, so the next opening first ticks through the ten-tick wait.
  for (std::size_t n : {22u, 23u, 28u}) {
    SCOPED_TRACE(n);
    script = [&](HeadlessView& v) {
      for (int id : limitRadios) EXPECT_EQ(v.Control(id).IsEnabled(), n >= 23) << id;
      for (int id : ipv6Controls) EXPECT_EQ(v.Control(id).IsEnabled(), n == 28) << id;
      EXPECT_TRUE(v.Control(IDC_DHCPV6_DISABLE).IsEnabled());
      v.Press(IDOK);
      EXPECT_TRUE(v.ended);
    };
    OpenDialog(kCardFields, n);
    EXPECT_EQ(Written().size(), n);
  }
}

// OK's checks, in their order: the first that fails tells the user and the
// dialog stays open with the entries; nothing is sent.
TEST_F(ConfigurationTest, OkRefusesWithTheFirstFailingCheck) {
  using Action = std::function<void(HeadlessView&)>;
  const auto type = [](int id, std::string text) -> Action { return [=](HeadlessView& v) { v.Type(id, text); }; };
  const auto blank = [](int id, int octet) -> Action {
    return [=](HeadlessView& v) {
      std::array<std::optional<int>, 4> o = {1, 2, 3, 4};
      o[std::size_t(octet)] = std::nullopt;
      v.TypeAddress(id, o);
    };
  };
  // Runs a before b. With two bad entries in one case, the message shows which check comes first.
  const auto both = [](Action a, Action b) -> Action {
    return [=](HeadlessView& v) {
      a(v);
      b(v);
    };
  };
  // The IPv6 texts are checked only with DHCPv6 disabled, so this selects that radio explicitly
  // and does not lean on the card's value.
  const auto dhcpv6Off = [](Action a) -> Action {
    return [=](HeadlessView& v) {
      v.Press(IDC_DHCPV6_DISABLE);
      a(v);
    };
  };
  const std::string v6 =
      " is not correct!\nPlease check it again.\n\nIf you ar using Windows XP, please install ipv6 from DOS prompt by "
      "typing \"ipv6 install\".";
  // Cases with two bad entries pin the order: gateway before DNS, DNS before the date, HTTP before
  // Telnet, the date before the time. Text that is no integer, such as "8o", gets a different
  // message under the program's name, while "-80" is read as a number and fails the range check.
  const struct {
    const char* name;
    Action act;
    std::string message, title;
  } cases[] = {
      {"IP blank", blank(IDC_IP_ADDRESS, 3), "Fields of IP Address can't be empty!", "Warning"},
      {"IP blank with DHCP on", both([](HeadlessView& v) { v.Press(IDC_DHCP_ENABLE); }, blank(IDC_IP_ADDRESS, 0)),
       "Fields of IP Address can't be empty!", "Warning"},
      {"mask blank", blank(IDC_SUBNET_MASK, 0), "Fields of Subnet Mask can't be empty!", "Warning"},
      {"gateway and DNS blank", both(blank(IDC_GATEWAY, 1), blank(IDC_DNS, 2)), "Fields of Gateway IP can't be empty!",
       "Warning"},
      {"DNS blank before a bad date", both(blank(IDC_DNS, 2), type(IDC_DATE, "13/01/2011")),
       "Fields of DNS IP can't be empty!", "Warning"},
      {"HTTP 0", type(IDC_HTTP_PORT, "0"), "The value of HTTP Port is out of the limitation!", "Warning"},
      {"HTTP 65536", type(IDC_HTTP_PORT, "65536"), "The value of HTTP Port is out of the limitation!", "Warning"},
      {"HTTP negative", type(IDC_HTTP_PORT, "-80"), "The value of HTTP Port is out of the limitation!", "Warning"},
      {"both ports bad", both(type(IDC_HTTP_PORT, "0"), type(IDC_TELNET_PORT, "0")),
       "The value of HTTP Port is out of the limitation!", "Warning"},
      {"Telnet 70000", type(IDC_TELNET_PORT, "70000"), "The value of Telnet Port is out of the limitation!",
       "Warning"},
      {"HTTP not a number", type(IDC_HTTP_PORT, "8o"), "Enter an integer.", kProgramName},
      {"prefix empty", type(IDC_IPV6_PREFIX, ""), "Enter an integer.", kProgramName},
      {"month 13", type(IDC_DATE, "13/01/2011"), "The filed of month should between 1~12!", "Error"},
      {"day 32", type(IDC_DATE, "01/32/2011"), "The filed of day should between 1~31!", "Error"},
      {"year 1999", type(IDC_DATE, "01/01/1999"), "The filed of year should >= 2000!", "Error"},
      {"hour 24", type(IDC_TIME, "24:00:00"), "The filed of hour should between 0~23!", "Error"},
      {"minute 60", type(IDC_TIME, "00:60:00"), "The filed of minute should between 0~59!", "Error"},
      {"second 60", type(IDC_TIME, "23:59:60"), "The filed of second should between 0~59!", "Error"},
      {"date before time", both(type(IDC_DATE, "0/1/2011"), type(IDC_TIME, "99:00:00")),
       "The filed of month should between 1~12!", "Error"},
      // A missing separator or a part without digits: that part's message.
      {"no year part", type(IDC_DATE, "12/25"), "The filed of year should >= 2000!", "Error"},
      {"no separator", type(IDC_DATE, "12"), "The filed of day should between 1~31!", "Error"},
      {"month without digits", type(IDC_DATE, " /05/2011"), "The filed of month should between 1~12!", "Error"},
      {"day without digits", type(IDC_DATE, "5/-/2011"), "The filed of day should between 1~31!", "Error"},
      {"no second part", type(IDC_TIME, "12:30"), "The filed of second should between 0~59!", "Error"},
      {"hour without digits", type(IDC_TIME, "aa:10:10"), "The filed of hour should between 0~23!", "Error"},
      {"IPv6 address", dhcpv6Off(type(IDC_IPV6_ADDRESS, "FE80::ZZ")), "The format of IPv6 \"IP Address\"" + v6,
       "Error"},
      {"IPv6 gateway", dhcpv6Off(type(IDC_IPV6_GATEWAY, "")), "The format of IPv6 \"Gateway IP\"" + v6, "Error"},
      {"IPv6 DNS", dhcpv6Off(type(IDC_IPV6_DNS, "1::2::3")), "The format of IPv6 \"DNS IP\"" + v6, "Error"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // Both lists are emptied for each case, so the single message and the absence of a write
    // belong to this case alone.
    sent.clear();
    h.windows.messages.clear();
    std::string dateShown;
    script = [&](HeadlessView& v) {
      k.act(v);
      // Taken after the edits and before OK, so the comparison below shows that a refusal does not
      // put the card's date back.
      dateShown = v.Control(IDC_DATE).Text();
      v.Press(IDOK);
      EXPECT_FALSE(v.ended);
      EXPECT_EQ(v.Control(IDC_DATE).Text(), dateShown);  // the entries stay
    };
    OpenDialog();
    ASSERT_EQ(Messages(), std::vector<std::string>{k.message});
    EXPECT_EQ(h.windows.messages[0].title, k.title);
    // The icon is the warning one even where the title says "Error".
    EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
    EXPECT_EQ(Last("SetConfigure"), nullptr);
    EXPECT_EQ(Operation().Record().hostName, "ups-lab");
  }
}

TEST_F(ConfigurationTest, AFixedEntryIsSentAfterARefusal) {
  script = [](HeadlessView& v) {
    // Each part is checked only against its own range, so day 30 passes in February and is sent as
    // 30.
    v.Type(IDC_DATE, "02/30/2011");  // no calendar check
    v.Type(IDC_TIME, "24:00:00");
    v.Press(IDOK);
    ASSERT_FALSE(v.ended);
    // Leading blanks and a plus sign are accepted, and the numbers go out plain: 7, 5 and 9.
    v.Type(IDC_TIME, " 7:+5:09");
    // The highest port accepted, one below the refused 65536.
    v.Type(IDC_HTTP_PORT, "65535");
    v.Type(IDC_TELNET_PORT, " 1 ");
    v.Press(IDOK);
  };
  OpenDialog();
  const auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(std::vector<std::string>(w.begin() + 16, w.begin() + 22),
            (std::vector<std::string>{"11", "2", "30", "7", "5", "9"}));
  EXPECT_EQ(w[10], "65535");
  EXPECT_EQ(w[11], "1");
  EXPECT_EQ(Messages(), std::vector<std::string>{"The filed of hour should between 0~23!"});
}

// With DHCPv6 enabled the typed IPv6 texts and prefix are ignored. The card's own values go back,
// and only the flag at index 27 changes, to 1.
TEST_F(ConfigurationTest, IPv6TextsCountOnlyWithDhcpv6Disabled) {
  script = [](HeadlessView& v) {
    v.Press(IDC_DHCPV6_ENABLE);
    v.Type(IDC_IPV6_ADDRESS, "NOT AN ADDRESS");
    v.Type(IDC_IPV6_PREFIX, "99");
    v.Press(IDOK);
  };
  OpenDialog();
  auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(std::vector<std::string>(w.begin() + 23, w.end()),
            (std::vector<std::string>{"fe80::1", "64", "fe80::fe", "2001:db8::53", "1"}));
  EXPECT_TRUE(h.windows.messages.empty());

  Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  script = [](HeadlessView& v) {
    v.Type(IDC_IPV6_ADDRESS, "2001:DB8::1");
    // The prefix is kept in one byte, so 300 is written as 300 - 256 = 44.
    v.Type(IDC_IPV6_PREFIX, "300");
    v.Press(IDOK);
  };
  OpenDialog();
  w = Written();
  EXPECT_EQ(std::vector<std::string>(w.begin() + 23, w.end()),
            (std::vector<std::string>{"2001:db8::1", "44", "fe80::fe", "2001:db8::53", "0"}));
}

TEST_F(ConfigurationTest, CardValuesNoControlShowsAreWrittenBackAsTheCardsOwn) {
  // Each value lies outside what its controls can show: the list ends at index 27, and neither
  // radio of the pairs matches 5 or 7.
  auto f = With(With(With(kCardFields, 13, "30"), 7, "5"), 12, "7");  // zone 30, DHCP 5, time mode 7
  script = [](HeadlessView& v) {
    // No entry is selected. OK must take this as "unchanged" and not write -1 or a default.
    EXPECT_EQ(v.Control(IDC_TIME_ZONE).CurSel(), -1);
    for (int id : {IDC_DHCP_ENABLE, IDC_DHCP_DISABLE, IDC_SNTP, IDC_MANUAL}) EXPECT_FALSE(v.Control(id).IsChecked());
    v.Press(IDOK);
  };
  OpenDialog(f, 28);
  auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(w[13], "30");
  EXPECT_EQ(w[7], "5");
  EXPECT_EQ(w[12], "7");
  // What the user picks is written.
  Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  script = [](HeadlessView& v) {
    v.Pick(IDC_TIME_ZONE, 9);
    v.Press(IDC_DHCP_ENABLE);
    v.Press(IDC_SNTP);
    v.Press(IDC_MANAGER_ANY);
    v.Press(IDOK);
  };
  OpenDialog(f, 28);
  w = Written();
  EXPECT_EQ(w[13], "9");
  EXPECT_EQ(w[7], "1");
  EXPECT_EQ(w[12], "0");
  // Each user class has two bits, the device manager's starting at value 4, so 3 + 4 = 7.
  EXPECT_EQ(w[22], "7");  // the administrator's own 3, left as shown, + 4 * device manager 1
}

// A user class the user leaves as it shows keeps the card's own bits, and
// the bits beyond the three classes go back as they came; a class the user
// changes is written as its radio says.
TEST_F(ConfigurationTest, UserLimitBitsTheDialogDoesNotShowGoBackAsTheCardHadThem) {
  // The values are sums of bits. "67" is 64 + 3, and 64 belongs to none of the three classes. For
  // "66", which is 64 + 2, allowing the device manager adds 4 and gives 70, with the
  // administrator's 2 kept and not turned into 1.
  const struct {
    const char* card;
    int press;  // 0: nothing pressed
    const char* written;
  } cases[] = {
      {"3", 0, "3"},                 // administrator "Allow Any" by both bits, left so
      {"3", IDC_ADMIN_LAN, "0"},     // changed to "In The LAN"
      {"67", 0, "67"},               // bit 6 beside the administrator's 3
      {"66", IDC_MANAGER_ANY, "70"},  // the device manager changed; the rest kept
      {"2", IDC_ADMIN_ANY, "2"},     // pressing what already shows changes nothing
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.card);
    script = [&](HeadlessView& v) {
      if (k.press) v.Press(k.press);
      v.Press(IDOK);
    };
    OpenDialog(With(kCardFields, 22, k.card), 28);
    const auto w = Written();
    ASSERT_EQ(w.size(), 28u);
    EXPECT_EQ(w[22], k.written);
    Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  }
}

TEST_F(ConfigurationTest, LongTextsFromTheCardAreShownAndSentWhole) {
  // Both are longer than the typing limits of 16 and 51. Those limits apply to what the user types
  // and not to text the dialog fills in itself.
  const std::string host(20, 'h'), server(60, 's');
  script = [&](HeadlessView& v) {
    EXPECT_EQ(v.Control(IDC_HOST_NAME).Text(), host);
    EXPECT_EQ(v.Control(IDC_TIME_SERVER1).Text(), server);
    v.Press(IDOK);
  };
  OpenDialog(With(With(kCardFields, 1, host), 14, server), 28);
  auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(w[1], host);
  EXPECT_EQ(w[14], server);
  // Typing is bound by the limits.
  Reply("OmrikWebConfig\tSetConfigure\tOK\t");
  script = [&](HeadlessView& v) {
    v.Type(IDC_HOST_NAME, host);
    v.Type(IDC_TIME_SERVER2, server);
    v.Press(IDOK);
  };
  OpenDialog();
  w = Written();
  EXPECT_EQ(w[1], std::string(16, 'h'));
  // The second time server takes 52 characters, one more than the first.
  EXPECT_EQ(w[15], std::string(52, 's'));
}

TEST_F(ConfigurationTest, AConfigurationTooLongToSendKeepsTheDialogOpen) {
  // The first OK is refused for length alone. Shortening one time server from 110 characters to 3
  // makes room, and the second OK sends from the same open dialog.
  script = [](HeadlessView& v) {
    v.Press(IDOK);
    ASSERT_FALSE(v.ended);
    v.Type(IDC_TIME_SERVER1, "ntp");
    v.Press(IDOK);
  };
  // The reply fits its datagram; the request, with the row's four fields, does not.
  OpenDialog(With(With(kCardFields, 14, std::string(110, 'a')), 15, std::string(100, 'b')), 28);
  // Exactly one message: the second OK went through without another refusal.
  ASSERT_EQ(Messages(), std::vector<std::string>{"The configuration is too long to send."});
  EXPECT_EQ(h.windows.messages[0].title, "Warning");
  EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
  const auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(w[14], "ntp");
  // Left untouched, the second server goes out with its 100 characters, although typing would have
  // stopped at 52.
  EXPECT_EQ(w[15], std::string(100, 'b'));
}

// Reset skips OK's checks on addresses, dates and ranges, so the blank octet and the bad date do
// not hold it back. The request carries only the row's four fields.
TEST_F(ConfigurationTest, ResetToDefaultAsksThenResetsWithoutTheChecks) {
  int asked = 0;
  h.windows.onMessage = [&](const RecordedMessage& m) {
    // Only the yes/no question counts towards asked. Other messages, such as the closing notice,
    // are simply confirmed.
    if (m.buttons != MbButtons::YesNo) return IDOK;
    EXPECT_EQ(m.text, "All of settings will be back to default values. Are you sure?");
    EXPECT_EQ(m.title, "Warning");
    EXPECT_EQ(m.icon, MbIcon::Warning);
    // No to the first question, Yes to the second, so one opening covers both answers.
    return ++asked == 1 ? IDNO : IDYES;
  };
  script = [&](HeadlessView& v) {
    v.Press(IDC_RESET_DEFAULT);  // No
    EXPECT_FALSE(v.ended);
    EXPECT_FALSE(dlg->Operations().ConfigurationDialog().resetRequested);
    v.TypeAddress(IDC_GATEWAY, {10, std::nullopt, 0, 1});
    v.Type(IDC_DATE, "nonsense");
    v.Press(IDC_RESET_DEFAULT);  // Yes
    EXPECT_TRUE(v.ended);
  };
  OpenDialog();
  EXPECT_EQ(asked, 2);
  const test::SentRequest* reset = Last("Reset");
  ASSERT_TRUE(reset);
  EXPECT_EQ(reset->ip, kCard);
  EXPECT_EQ(reset->fields, (std::vector<std::string>{"010.000.000.001", "", "admin", "pw"}));
  // Two questions and the notice. The later count shows that no timeout follows, since a reset
  // does not wait for an answer.
  ASSERT_EQ(h.windows.messages.size(), 3u);
  EXPECT_EQ(h.windows.messages[2].text, "Please wait while the SNMP card is resetting.");
  EXPECT_EQ(h.windows.messages[2].title, "Information");
  EXPECT_EQ(h.windows.messages[2].icon, MbIcon::Information);
  EXPECT_FALSE(Busy());
  EXPECT_EQ(Controller().State(), OperationState::Idle);
  Tick(12);
  EXPECT_EQ(Last("SetConfigure"), nullptr);
  EXPECT_EQ(h.windows.messages.size(), 3u);
  EXPECT_EQ(Operation().Record().gatewayAddress, (IPv4Bytes{10, 0, 0, 254}));  // nothing stored back
}

// A reset that the data exchange refused is taken back: the next plain OK
// saves instead of resetting the card.
TEST_F(ConfigurationTest, ARefusedResetDoesNotOutliveItsRefusal) {
  script = [](HeadlessView& v) {
    // Reading the number fields comes before the reset and applies to it too, so text that is no
    // integer refuses even a confirmed reset.
    v.Type(IDC_TELNET_PORT, "23x");
    v.Press(IDC_RESET_DEFAULT);  // Yes, then "Enter an integer."
    EXPECT_FALSE(v.ended);
    v.Type(IDC_TELNET_PORT, "2323");
    v.Press(IDOK);
  };
  OpenDialog();
  EXPECT_EQ(Messages(), (std::vector<std::string>{"All of settings will be back to default values. Are you sure?",
                                                  "Enter an integer."}));
  // The second press is a plain OK. Had the reset request stayed set, this press would have reset
  // the card and lost the entries.
  EXPECT_EQ(Last("Reset"), nullptr);
  const auto w = Written();
  ASSERT_EQ(w.size(), 28u);
  EXPECT_EQ(w[11], "2323");
}

// While the dialog is open another Configure reply neither reopens it nor
// changes the record under it; only a pending Configure's reply counts.
TEST_F(ConfigurationTest, ASecondReplyChangesNothingUnderTheOpenDialog) {
  script = [&](HeadlessView& v) {
    // The operation is Idle while the dialog is open, so no Configure is pending and this reply is
    // dropped.
    Answer(With(kCardFields, 1, "intruder"));
    Tick(2);
    EXPECT_EQ(v.Control(IDC_HOST_NAME).Text(), "ups-lab");
    EXPECT_EQ(Operation().Record().hostName, "ups-lab");
    v.Type(IDC_LOCATION, "rack 5");
    v.Press(IDOK);
  };
  OpenDialog();
  // Arrives while the write waits for its answer. Three ticks stay well within that wait, so the
  // state could still be disturbed if the reply counted.
  Answer(With(kCardFields, 1, "late"));
  Tick(3);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(Written(), With(kWrittenBack, 2, "rack 5"));
  EXPECT_EQ(Operation().Record().hostName, "ups-lab");
}

// A reply counts only from the card that was asked, only if it is well formed, and only within the
// three-tick wait.
TEST_F(ConfigurationTest, RepliesCountOnlyWhileAConfigureToThatCardIsPending) {
  Answer();  // nothing asked
  Tick();
  EXPECT_EQ(Controller().State(), OperationState::Idle);
  ASSERT_TRUE(Start());
  Answer(kCardFields, 28, kOther);  // another host
  // The mask has only two parts. No field of such a reply is taken over, and the wait goes on.
  Answer(With(kCardFields, 4, "255.255"), 28);  // a broken reply is dropped whole
  Tick();
  EXPECT_EQ(opened, 0);
  Tick(2);  // the three Now() ran out
  // A good reply, but after the third tick, so it comes too late to open the dialog.
  Answer();
  Tick();
  EXPECT_EQ(opened, 0);
  // "Error" 2 ends the wait: a reply after it opens nothing either.
  ASSERT_TRUE(Start());
  Reply("OmrikWebConfig\tError\t2\t");
  Answer();
  Tick(2);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Account or Password mismatched."});
  // The pending one's good reply opens the dialog.
  ASSERT_TRUE(Start());
  // A broken reply does not use up the request: the good one right after it is still accepted.
  Answer(With(kCardFields, 4, "255.255"), 28);
  Answer();
  Tick();
  EXPECT_EQ(opened, 1);
}

// The write goes to the card the operation started on, wherever its row is
// and whatever row a discovery appended and selected meanwhile; so does
// the SNMPv3 request of the dialog's button.
TEST_F(ConfigurationTest, TheCapturedCardIsWrittenWhateverIsSelected) {
  Rows().AppendEntered("010.000.000.002", "other", "x");
  Rows().Select(0);
  script = [&](HeadlessView& v) {
    // Removing the second row first makes the discovered card take its place as row 1, selected
    // while the dialog belongs to row 0.
    Rows().Remove(1);
    Rows().AppendDiscovered("10.0.0.9");  // a discovery reply: appended and selected
    ASSERT_EQ(Rows().Selected(), 1);
    // Sends its request at once and leaves the dialog open, so OK can still write afterwards.
    v.Press(IDC_SNMPV3);
    EXPECT_FALSE(v.ended);
    v.Press(IDOK);
  };
  OpenDialog();
  const test::SentRequest* usm = Last("SNMPv3");
  ASSERT_TRUE(usm);
  EXPECT_EQ(usm->ip, kCard);
  EXPECT_EQ(usm->fields[0], "010.000.000.001");
  const test::SentRequest* r = Last("SetConfigure");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->ip, kCard);
  EXPECT_EQ(r->fields[2], "admin");
  // Nothing goes to the discovered card, although its row is the selected one when both buttons
  // are pressed.
  for (const test::SentRequest& q : sent) EXPECT_NE(q.ip, test::Ip(10, 0, 0, 9));
}

// The card may answer from its old address or from the one just written, so during the wait for
// the write both count as the sender.
TEST_F(ConfigurationTest, ACardThatTakesItsNewAddressAtOnceIsHeardThere) {
  constexpr std::uint32_t kNew = 0x0A000032;  // 10.0.0.50
  script = [](HeadlessView& v) {
    v.TypeAddress(IDC_IP_ADDRESS, {10, 0, 0, 50});
    v.Press(IDOK);
  };
  // The new address means nothing before the write, so this reply must not leave anything behind
  // that ends the later wait.
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", kNew);  // nothing asked yet
  OpenDialog();
  EXPECT_EQ(Written()[3], "10.0.0.50");
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", 0x0A000033);  // neither address
  EXPECT_TRUE(h.windows.messages.empty());
  Tick(2);
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", kNew);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Update successful."});
  EXPECT_EQ(Controller().State(), OperationState::Idle);
  Reply("OmrikWebConfig\tSetConfigure\tOK\t", kNew);  // the wait is over
  EXPECT_EQ(h.windows.messages.size(), 1u);
}

}  // namespace
}  // namespace corvane
