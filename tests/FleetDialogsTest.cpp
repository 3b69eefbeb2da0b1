// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet tools' dialogs on their own: the settings many cards share put
// into a card's record as the Configuration dialog's OK takes it, the
// checks of "Upgrade Checked Cards" at Upgrade Now, and the progress
// window's few rules, headless.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "dialogs/FleetProgressDlg.h"
#include "dialogs/SharedSettingsDlg.h"
#include "dialogs/UpgradeCheckedDlg.h"
#include "fleet/ConfigJob.h"
#include "wire/FirmwareImage.h"

namespace corvane {
namespace {

DeviceConfig ACard() {
  DeviceConfig c;
  c.systemContact = "ups contact";
  c.systemLocation = "rack 4";
  c.ipAddress = {198, 18, 0, 10};
  c.subnetMask = {255, 255, 255, 0};
  c.gatewayAddress = {198, 18, 0, 254};
  c.dnsAddress = {198, 18, 0, 53};
  c.webPort = 80;
  c.telnetPort = 23;
  c.timeServer1 = "pool.ntp.org";
  c.timeZone = 13;
  c.userLimits = 3;  // the administrator's pair as 3: shown "Allow Any"
  c.hasUserLimits = true;
  return c;
}

std::vector<std::string> AllNames() {
  std::vector<std::string> names;
  for (const ConfigField& f : kConfigFields) names.push_back(f.name);
  return names;
}

// What each setting changes of a card's record, and nothing else: the
// differences the fleet's comparison then sees.
TEST(SharedSettings, AGivenSettingChangesItsFieldsAloneAsTheDialogsOkTakesThem) {
  using S = SharedSetting;
  const struct {
    const char* name;
    std::function<void(SharedSettings&)> give;
    std::string differences;  // DifferencesText against the card as read
  } cases[] = {
      {"contact", [](SharedSettings& s) { s.Give(S::Contact), s.values.systemContact = "noc"; },
       "systemContact=noc (wanted ups contact)"},
      {"a value typed but not given", [](SharedSettings& s) { s.values.systemLocation = "elsewhere"; }, ""},
      {"the card's own value", [](SharedSettings& s) { s.Give(S::TimeServer1), s.values.timeServer1 = "pool.ntp.org"; },
       ""},
      {"servers off, another port",
       [](SharedSettings& s) {
         s.Give(S::Web), s.values.web = 1;
         s.Give(S::TelnetPort), s.values.telnetPort = " 2323 ";
       },
       "webEnabled=0 (wanted 1), telnetPort=2323 (wanted 23)"},
      // A class left as it showed keeps the card's bits (3); one changed
      // takes its choice at the low bit of its pair.
      {"user limits", [](SharedSettings& s) { s.Give(S::UserLimits), s.values.userLimits = {1, 0, 1}; },
       "userLimits=19 (wanted 3)"},
      {"zone and time mode",
       [](SharedSettings& s) {
         s.Give(S::TimeZone), s.values.timeZone = 27;
         s.Give(S::TimeMode), s.values.timeMode = 1;
       },
       "timeMode=1 (wanted 0), timeZone=27 (wanted 13)"},
      {"gateway and DNS",
       [](SharedSettings& s) {
         s.Give(S::Gateway), s.values.gatewayAddress = IPv4Bytes{10, 0, 0, 1};
         s.Give(S::Dns), s.values.dnsAddress = IPv4Bytes{10, 0, 0, 53};
       },
       "gatewayAddress=10.0.0.1 (wanted 198.18.0.254), dnsAddress=10.0.0.53 (wanted 198.18.0.53)"},
  };
  const DeviceConfig card = ACard();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    SharedSettings s = DefaultSharedSettings();
    k.give(s);
    const Checked<DeviceConfig> wanted = SharedRecord(s, card);
    ASSERT_TRUE(std::holds_alternative<DeviceConfig>(wanted));
    // Written "wanted" against the card's: here the other way round.
    EXPECT_EQ(DifferencesText(DifferingFields(AllNames(), std::get<DeviceConfig>(wanted), card)), k.differences);
  }
}

TEST(SharedSettings, TheChecksBeforeAnythingIsSent) {
  using S = SharedSetting;
  const struct {
    std::function<void(SharedSettings&)> give;
    std::string message;
    std::string entry = {};
  } cases[] = {
      {[](SharedSettings&) {}, kNoSettingGiven},
      {[](SharedSettings& s) { s.Give(S::TimeZone); }, kNoZoneChosen},
      {[](SharedSettings& s) { s.Give(S::Web), s.values.web = -1; }, kNoChoiceMade},
      {[](SharedSettings& s) { s.Give(S::UserLimits), s.values.userLimits[2] = -1; }, kNoChoiceMade},
      {[](SharedSettings& s) { s.Give(S::WebPort), s.values.webPort = "65536"; },
       "The value of HTTP Port is out of the limitation!"},
      {[](SharedSettings& s) { s.Give(S::TelnetPort), s.values.telnetPort = "0"; },
       "The value of Telnet Port is out of the limitation!"},
      {[](SharedSettings& s) { s.Give(S::WebPort), s.values.webPort = "80a"; }, kEnterInteger, "webPort"},
      {[](SharedSettings& s) { s.Give(S::Gateway); }, "Fields of Gateway IP can't be empty!"},
      {[](SharedSettings& s) { s.Give(S::Dns); }, "Fields of DNS IP can't be empty!"},
      // Only a given setting is judged.
      {[](SharedSettings& s) { s.Give(S::Contact), s.values.webPort = "0"; }, ""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.message);
    SharedSettings s = DefaultSharedSettings();
    k.give(s);
    const auto refusal = CheckSharedSettings(s);
    if (k.message.empty()) {
      EXPECT_FALSE(refusal) << refusal->text;
      continue;
    }
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, k.message);
    EXPECT_EQ(refusal->entry, k.entry);
  }
}

// A card that reports no user limits is not given them: its turn ends not
// reached, with why.
TEST(SharedSettings, UserLimitsAreNotForACardWithoutThem) {
  SharedSettings s = DefaultSharedSettings();
  s.Give(SharedSetting::UserLimits);
  DeviceConfig card = ACard();
  card.hasUserLimits = false;
  const auto wanted = SharedRecord(s, card);
  ASSERT_TRUE(std::holds_alternative<Refusal>(wanted));
  EXPECT_EQ(std::get<Refusal>(wanted).text, "the card reports no user limits, so they cannot be changed on it");
  s.Give(SharedSetting::UserLimits, false);
  s.Give(SharedSetting::Location);
  EXPECT_TRUE(std::holds_alternative<DeviceConfig>(SharedRecord(s, card)));
}

TEST(SharedSettings, TheFieldsComparedAreTheGivenOnesInTheRecordsOrder) {
  SharedSettings s;
  for (SharedSetting g : {SharedSetting::Dns, SharedSetting::TimeServer1, SharedSetting::Contact, SharedSetting::Web})
    s.Give(g);
  EXPECT_EQ(SharedFieldNames(s),
            (std::vector<std::string>{"systemContact", "dnsAddress", "webEnabled", "timeServer1"}));
}

struct UpgradeCheckedTest : ::testing::Test {
  test::TempDir dir;
  std::string Image(const std::string& name, bool correct = true) {
    const std::string path = dir.File(name);
    std::string bytes(2000, '\0');
    if (correct) {
      bytes.replace(14, 9, "QUIVA NMC");
      bytes.replace(30, 5, "02.10");
    }
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
};

TEST_F(UpgradeCheckedTest, UpgradeNowChecksTheImageThenTheNumbers) {
  const std::string image = Image("QUIVA-NMC_2.10.bin");
  const struct {
    std::string path;
    std::string atOnce = "1", first = "0", wait = "300";
    bool verify = true;
    std::string message = {};
    std::string entry = {};
  } cases[] = {
      {"", "1", "0", "300", true, kSelectFileName},
      {Image("with space.bin"), "1", "0", "300", true, kIllegalFirmwareName},
      {dir.File("missing.bin"), "1", "0", "300", true, kCantOpenFile},
      {Image("junk.bin", false), "1", "0", "300", true, kNotUpgradeFile},
      {Image("QUIVA-NMC_2.10.img"), "1", "0", "300", true, kNotUpgradeFile},  // not read as an image
      {image, "0", "0", "300", true, kAtOnceRange, "atOnce"},
      {image, "11", "0", "300", true, kAtOnceRange, "atOnce"},
      {image, "", "0", "300", true, kAtOnceRange, "atOnce"},
      {image, "10", "257", "300", true, kFirstRange, "first"},
      {image, "10", "256", "0", true, kWaitRange, "wait"},
      {image, "10", "256", "86401", true, kWaitRange, "wait"},
      {image, "10", "256", "0", false},  // no wait without a verification
      {image, "3", "2", "86400", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.path + " " + k.atOnce + " " + k.first + " " + k.wait);
    UpgradeCheckedForm form;
    form.path = k.path;
    form.atOnce = k.atOnce;
    form.first = k.first;
    form.wait = k.wait;
    form.verify = k.verify;
    const auto checked = CheckUpgradeChecked(form);
    if (!k.message.empty()) {
      ASSERT_TRUE(std::holds_alternative<Refusal>(checked));
      EXPECT_EQ(std::get<Refusal>(checked).text, k.message);
      EXPECT_EQ(std::get<Refusal>(checked).entry, k.entry);
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<UpgradeCheckedChoice>(checked)) << std::get<Refusal>(checked).text;
    const auto& c = std::get<UpgradeCheckedChoice>(checked);
    EXPECT_EQ(c.name, "QUIVA-NMC_2.10.bin");
    EXPECT_EQ(c.rules.parallel, std::stoi(k.atOnce));
    EXPECT_EQ(c.rules.canary, std::stoi(k.first));
    EXPECT_EQ(c.verifySeconds, k.verify ? std::optional<int>(std::stoi(k.wait)) : std::nullopt);
  }
}

// The dialog: Browse takes only a name Batch Upgrade takes, a refused number
// gets the focus back, and what was confirmed opens again next time.
TEST_F(UpgradeCheckedTest, TheDialogKeepsItsChoicesAndRefusesAsBatchUpgradeDoes) {
  test::Headless h;
  CUpgradeChecked d(h.windows, nullptr);
  const std::string image = Image("QUIVA-NMC_2.10.bin");
  std::vector<std::string> chosen = {dir.File("with space.bin"), image};
  h.windows.onOpenFile = [&](const std::string&) {
    const std::string path = chosen.front();
    chosen.erase(chosen.begin());
    return std::optional<std::string>(path);
  };
  h.windows.onModal = [&](HeadlessView& v) {
    using enum UpgradeCheckedIds::Id;
    v.Press(IDC_UC_BROWSE);
    EXPECT_EQ(v.Control(IDC_UC_PATH).Text(), "");
    v.Press(IDC_UC_BROWSE);
    EXPECT_EQ(v.Control(IDC_UC_INFO).Text(), "Product: QUIVA NMC, Ver: 02.10");
    v.Press(IDC_UC_VERIFY);
    EXPECT_FALSE(v.Control(IDC_UC_WAIT).IsEnabled());
    v.Type(IDC_UC_AT_ONCE, "12");  // two digits at most, and still too many
    v.Press(IDC_UC_NOW);
    EXPECT_FALSE(v.ended);
    v.Type(IDC_UC_AT_ONCE, "4");
    v.Press(IDC_UC_OLDER);
    v.Type(IDC_UC_ACCOUNT, "operator-of-the-whole-rack");
    v.Press(IDC_UC_NOW);
  };
  ASSERT_EQ(d.DoModal(), IDOK);
  ASSERT_EQ(h.windows.messages.size(), 2u);
  EXPECT_EQ(h.windows.messages[0].text, kIllegalFirmwareName);
  EXPECT_EQ(h.windows.messages[1].text, kAtOnceRange);
  ASSERT_TRUE(d.choice);
  EXPECT_EQ(d.choice->rules.parallel, 4);
  EXPECT_FALSE(d.choice->verifySeconds);
  EXPECT_TRUE(d.choice->match.allowOlder);
  EXPECT_FALSE(d.choice->match.allowOtherProduct);
  EXPECT_EQ(d.batchAccount, "operator-of-the-");
  h.windows.onModal = [](HeadlessView& v) {
    using enum UpgradeCheckedIds::Id;
    EXPECT_EQ(v.Control(IDC_UC_AT_ONCE).Text(), "4");
    EXPECT_FALSE(v.Control(IDC_UC_VERIFY).IsChecked());
    EXPECT_TRUE(v.Control(IDC_UC_OLDER).IsChecked());
    v.Escape();
  };
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  EXPECT_FALSE(d.choice);
}

// A refused port takes the focus back to its field; the values typed stay.
TEST(SharedSettingsDialog, ARefusedValueLeavesTheDialogOpenWithWhatWasTyped) {
  test::Headless h;
  CSharedSettings d(h.windows, nullptr);
  h.windows.onModal = [](HeadlessView& v) {
    using enum SharedSettingsIds::Id;
    EXPECT_FALSE(v.Control(IDC_SS_TELNET_PORT).IsEnabled());
    v.Press(IDC_SS_GIVE_TELNET_PORT);
    EXPECT_TRUE(v.Control(IDC_SS_TELNET_PORT).IsEnabled());
    v.Type(IDC_SS_TELNET_PORT, "99999");
    v.Press(IDC_SS_OK);
    EXPECT_FALSE(v.ended);
    EXPECT_EQ(v.Control(IDC_SS_TELNET_PORT).Text(), "99999");
    v.Press(IDC_SS_GIVE_TELNET_PORT);  // untick: not judged, not given
    v.Press(IDC_SS_GIVE_TIME_MODE);
    v.Press(IDC_SS_MANUAL);
    v.Press(IDC_SS_OK);
  };
  ASSERT_EQ(d.DoModal(), IDOK);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "The value of Telnet Port is out of the limitation!");
  EXPECT_TRUE(d.settings.Gives(SharedSetting::TimeMode));
  EXPECT_FALSE(d.settings.Gives(SharedSetting::TelnetPort));
  EXPECT_EQ(d.settings.values.timeMode, 1);
}

// The run begins once per opening, from the window's own loop; Enter does
// not close it, Esc and the close box are Stop.
TEST(FleetProgress, BeginsOncePerOpeningAndStopsOnEsc) {
  test::Headless h;
  CFleetProgress p(h.windows, nullptr);
  p.total = 2;
  int opened = 0, stops = 0;
  p.onOpened = [&] { ++opened; };
  p.onStop = [&] { ++stops; };
  h.windows.runLoopWhileOpen = false;
  // Closed before its loop ran: the call left over must not begin the next
  // opening's run a second time.
  h.windows.onModal = [&](HeadlessView&) { p.Close(); };
  p.DoModal();
  h.windows.onModal = [&](HeadlessView& v) {
    h.loop.Drain();
    v.Press(IDOK);
    EXPECT_FALSE(v.ended);
    v.Escape();
    EXPECT_FALSE(v.ended);
    p.Show(1, "Fetching: 198.18.0.10");
    EXPECT_EQ(v.Control(FleetProgressIds::IDC_FP_COUNT).Text(), "1 of 2 cards done");
    p.Close();
  };
  p.DoModal();
  h.loop.Drain();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(CardsDoneText(1, 1), "1 of 1 card done");
}

}  // namespace
}  // namespace corvane
