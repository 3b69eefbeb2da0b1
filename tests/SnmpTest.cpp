// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "WindowHarness.h"
#include "dialogs/SNMPv3Dlg.h"
#include "wire/Usm.h"

namespace corvane {
namespace {

using enum SNMPv3Ids::Id;

// RFC 3414's password to key (A.2.1) and localisation (2.6), written from
// the RFC over OpenSSL's MD5: the whole 1 MiB stream hashed in one call.
UsmKey OracleKey(const std::string& password, const std::string& engineId) {
  std::string stream(1 << 20, '\0');
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = password[i % password.size()];
  unsigned char ku[16];
  unsigned int n = 0;
  EVP_Digest(stream.data(), stream.size(), ku, &n, EVP_md5(), nullptr);
  const std::string k(reinterpret_cast<const char*>(ku), 16);
  const std::string localise = k + engineId + k;
  UsmKey key{};
  EVP_Digest(localise.data(), localise.size(), key.data(), &n, EVP_md5(), nullptr);
  return key;
}

std::string Raw(const UsmKey& key) { return std::string(reinterpret_cast<const char*>(key.data()), key.size()); }

constexpr std::uint32_t kCard = 0xC612000A;   // 198.18.0.10
constexpr std::uint32_t kOther = 0xC612000B;  // 198.18.0.11
const std::string kEngine = "8000A1B2";
// For kEngine this password's key holds a zero byte and a tab byte.
const std::string kAuthNulTab = "authpass26";
const std::string kRowValues = "198.018.000.010\t\tadmin\tsecret\t";

// The fields of an SNMPv3 reply: engine, the two level bytes, eight names,
// then the context name when there is one.
std::string UsmFields(const std::string& engine, int low, int high, const std::string& namePrefix,
                      const std::optional<std::string>& context) {
  std::string f = engine + "\t" + std::to_string(low) + "\t" + std::to_string(high) + "\t";
  for (int k = 1; k <= 8; ++k) f += namePrefix + std::to_string(k) + "\t";
  if (context) f += *context + "\t";
  return f;
}

TEST(UsmReply, FillsTheTableOrIsDroppedWhole) {
  const std::string names = "u1\tu2\tu3\tu4\tu5\tu6\tu7\tu8\t";
  const struct {
    std::string fields;
    bool taken;
    std::string engine;
    std::int32_t levels;
    std::string context;
  } cases[] = {
      {"E\t36\t2\t" + names + "ctx\t", true, "E", 36 + 512, "ctx"},
      {"E\t36\t2\t" + names, true, "E", 548, "old"},             // no field 12: the context is kept
      {"E\t36\t2\t" + names + "ctx", true, "E", 548, "old"},     // field 12 without its tab
      {"\t0\t0\t" + names + "\t", true, "", 0, ""},              // empty engine and context
      {"E\t255\t255\t" + names, true, "E", 65535, "old"},
      {"E\t36\t2\tu1\tu2\tu3\tu4\tu5\tu6\tu7\t", false, "old", 7, "old"},  // a name missing
      {"E\t3x\t2\t" + names, false, "old", 7, "old"},
      {"E\t36\t256\t" + names, false, "old", 7, "old"},
      {"E\t\t2\t" + names, false, "old", 7, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    UsmTable t;
    t.engineId = "old";
    t.securityLevels = 7;
    t.contextName = "old";
    EXPECT_EQ(ParseUsmReply(FieldReader(c.fields), t), c.taken);
    EXPECT_EQ(t.engineId, c.engine);
    EXPECT_EQ(t.securityLevels, c.levels);
    EXPECT_EQ(t.contextName, c.context);
    EXPECT_EQ(t.users[7].userName, c.taken ? "u8" : "");
  }
}

// The real main window with the card 198.18.0.10 in its list, on an adapter
// outside the card's classful network: a request by the classful rule goes
// to the limited broadcast, one straight to the card's address. The SNMPv3
// dialog opens as the user has it: SNMPv3... pressed in the open
// Configuration dialog, then the card's reply and a tick.
struct SnmpFixture : ::testing::Test, test::MainWindowHarness {
  std::vector<std::string> usmSent;  // "rule TEXT" or "straight TEXT", the SNMPv3 requests only
  std::function<void(HeadlessView&)> script;  // at dialog 135
  HeadlessView* configuration = nullptr;      // while it is open
  int dialogs = 0;

  void SetUp() override {
    Open(Options({test::Ethernet("eth0", {{{10, 0, 0, 100}, 8}})}));
    Rows().AppendEntered("198.018.000.010", "admin", "secret");
    Rows().SetText(0, ColVersion, "2.0");
    h.windows.runLoopWhileOpen = false;
    user[IDD_SNMPV3] = [this](HeadlessView& v) {
      ++dialogs;
      if (script) script(v);
    };
  }
  const OperationController& Controller() const { return dlg->Controller(); }
  const SnmpOperation& Snmp() { return dlg->Operations().Snmp(); }
  std::size_t Sends() {
    for (std::size_t i = seen_; i < sent.size(); ++i) {
      const test::SentRequest& r = sent[i];
      if (r.command.find("SNMPv3") == std::string::npos) continue;
      EXPECT_TRUE(r.ip == kCard || r.ip == 0xFFFFFFFFu) << r.ip;
      usmSent.push_back((r.ip == kCard ? "straight " : "rule ") + r.text);
    }
    seen_ = sent.size();
    return usmSent.size();
  }
  // The Configuration dialog of the card is open while body runs (the
  // user then cancels it, unless body ended it).
  void InConfiguration(const std::function<void(HeadlessView&)>& body) {
    for (int i = 0; i < 20 && dlg->Busy(); ++i) Tick();
    Rows().Select(0);
    user[IDD_CONFIGURATION] = [&](HeadlessView& v) {
      configuration = &v;
      body(v);
      configuration = nullptr;
      if (!v.ended) v.Press(IDCANCEL);
    };
    ASSERT_TRUE(View().Press(MainWindowIds::IDC_CONFIGURATION));
    Reply("OmrikWebConfig\tConfigure\tc\th\tl\t10.0.0.1\t255.0.0.0\t10.0.0.254\t10.0.0.53\t0\t1\t0\t80\t23\t1\t27\t"
          "ntp\t\t11\t02\t28\t23\t59\t07\t",
          kCard);
    Tick();
    user.erase(IDD_CONFIGURATION);
    Sends();
  }
  void UsmReply(const std::string& fields, std::uint32_t from = kCard) {
    Reply("OmrikWebConfig\tSNMPv3\t" + fields, from);
  }
  void SetUsmReply(const std::string& word, std::uint32_t from = kCard) {
    Reply("OmrikWebConfig\tSetSNMPv3\t" + word + "\t", from);
  }
  std::vector<std::string> Messages() const { return MainWindowHarness::Messages(); }
  // Inside the open Configuration dialog: SNMPv3..., the card's reply and
  // the tick that opens dialog 135, where script acts as the user.
  void ReadAndOpen(const std::string& fields, std::function<void(HeadlessView&)> at135) {
    ASSERT_TRUE(configuration) << "SNMPv3... is a button of the Configuration dialog";
    script = std::move(at135);
    ASSERT_TRUE(configuration->Press(ConfigurationIds::IDC_SNMPV3));
    UsmReply(fields);
    Tick();
    script = nullptr;
    Sends();
  }
  // The user sets user `item` (as the list shows it) and submits.
  static std::function<void(HeadlessView&)> SetUser(int item, std::string name, int level, std::string auth,
                                                    std::string priv) {
    return [=](HeadlessView& v) {
      v.Pick(IDC_USM_INDEX, item - 1);
      v.Type(IDC_USM_USER_NAME, name);
      v.Pick(IDC_USM_LEVEL, level);
      v.Type(IDC_USM_AUTH_PASSWORD, auth);
      v.Type(IDC_USM_PRIV_PASSWORD, priv);
      v.Press(IDC_SUBMIT_KEY);
    };
  }
  // The two sends of the last write, which must be the same request.
  std::string LastWrite() {
    Sends();
    EXPECT_GE(usmSent.size(), 2u);
    if (usmSent.size() < 2) return {};
    const std::string rule = usmSent[usmSent.size() - 2], straight = usmSent.back();
    EXPECT_EQ(rule.substr(0, 5), "rule ");
    EXPECT_EQ(straight.substr(0, 9), "straight ");
    EXPECT_EQ(rule.substr(5), straight.substr(9));
    return straight.substr(9);
  }

 private:
  std::size_t seen_ = 0;
};

// Levels 36 and 2: users 2, 3 and 5 at levels 1, 2 and 2, the rest at 0,
// each row with the stars its level calls for; Esc sends the context form.
TEST_F(SnmpFixture, TheTableOpensWithLevelsAndStarsAndEscUpdatesTheContext) {
  std::vector<std::array<std::string, 4>> shown;
  InConfiguration([&](HeadlessView&) {
  ReadAndOpen(UsmFields(kEngine, 36, 2, "user", "ctx"), [&](HeadlessView& v) {
    for (int k = 0; k < 8; ++k)
      shown.push_back({v.Control(UsmRowId(k, UsmColumn::Name)).Text(), v.Control(UsmRowId(k, UsmColumn::Level)).Text(),
                       v.Control(UsmRowId(k, UsmColumn::Auth)).Text(), v.Control(UsmRowId(k, UsmColumn::Priv)).Text()});
    EXPECT_EQ(v.Title(), "SNMPv3 USM");
    EXPECT_EQ(v.Control(IDC_USM_CONTEXT).Text(), "ctx");
    EXPECT_EQ(v.Control(IDC_USM_INDEX).Count(), 8);
    EXPECT_EQ(v.Control(IDC_USM_INDEX).ItemString(0), "1");
    EXPECT_EQ(v.Control(IDC_USM_LEVEL).ItemString(2), "Auth, Priv");
    EXPECT_EQ(v.Control(IDC_USM_INDEX).CurSel(), -1);
    EXPECT_EQ(v.Control(IDC_USM_LEVEL).CurSel(), -1);
    EXPECT_EQ(Controller().State(), OperationState::Idle);  // before the dialog opened
    v.Type(IDC_USM_CONTEXT, "public");
    v.Escape();
  });
  EXPECT_EQ(Controller().State(), OperationState::AwaitSetUsm);
  EXPECT_EQ(Controller().Countdown(), 5);
  });
  const std::string n = "noAuth, noPriv", a = "Auth, noPriv", p = "Auth, Priv", s = kStars;
  EXPECT_EQ(shown, (std::vector<std::array<std::string, 4>>{{"user1", n, "", ""},
                                                            {"user2", a, s, ""},
                                                            {"user3", p, s, s},
                                                            {"user4", n, "", ""},
                                                            {"user5", p, s, s},
                                                            {"user6", n, "", ""},
                                                            {"user7", n, "", ""},
                                                            {"user8", n, "", ""}}));
  ASSERT_EQ(Sends(), 3u);  // the SNMPv3 request once, the write twice
  EXPECT_EQ(usmSent.front(), "rule Corvane\tSNMPv3\t" + kRowValues);
  EXPECT_EQ(LastWrite(), "Corvane\tSetSNMPv3\t" + kRowValues + "8\tpublic\t0\t");
}

// Choosing an index fills the edit row from the table and empties typed
// passwords; a level the card should not report shows "Unknown (3)" and
// leaves the level list without a selection.
TEST_F(SnmpFixture, ChoosingAnIndexFillsTheEditRow) {
  InConfiguration([&](HeadlessView&) {
  ReadAndOpen(UsmFields(kEngine, 3 | 36, 0, "user", std::nullopt), [&](HeadlessView& v) {
    EXPECT_EQ(v.Control(UsmRowId(0, UsmColumn::Level)).Text(), "Unknown (3)");
    v.Type(IDC_USM_AUTH_PASSWORD, "typed1234");
    v.Type(IDC_USM_PRIV_PASSWORD, "typed5678");
    v.Pick(IDC_USM_INDEX, 2);  // "3": user 2
    EXPECT_EQ(v.Control(IDC_USM_USER_NAME).Text(), "user3");
    EXPECT_EQ(v.Control(IDC_USM_LEVEL).CurSel(), 2);
    EXPECT_EQ(v.Control(IDC_USM_AUTH_PASSWORD).Text(), "");
    EXPECT_EQ(v.Control(IDC_USM_PRIV_PASSWORD).Text(), "");
    v.Pick(IDC_USM_INDEX, 0);
    EXPECT_EQ(v.Control(IDC_USM_USER_NAME).Text(), "user1");
    EXPECT_EQ(v.Control(IDC_USM_LEVEL).CurSel(), -1);
    v.Press(IDC_SUBMIT_KEY);  // with no level: refused, still open
    EXPECT_FALSE(v.ended);
    v.Press(IDC_USM_RESET);
  });
  });
  EXPECT_EQ(Messages(), std::vector<std::string>{kChooseIndexAndLevel});
}

// Submit Key's checks, on the dialog alone: what is refused keeps the
// dialog open with every entry and stores nothing.
TEST(SnmpDialog, SubmitKeyChecks) {
  struct Case {
    const char* name;
    int item;   // list item "1" to "8", 0 for none
    int level;  // -1 for none
    const char* auth;
    const char* priv;
    const char* message;  // nullptr: the dialog closes
    int code;
  };
  const Case cases[] = {
      {"", 3, 2, "", "", nullptr, IDCANCEL},  // closes, but there is nothing to send
      {"bob", 0, 1, "authpass", "", kChooseIndexAndLevel, 0},
      {"bob", 3, -1, "authpass", "", kChooseIndexAndLevel, 0},
      {"bob", 3, 1, "1234567", "", kAuthPasswordTooShort, 0},
      {"bob", 3, 1, "12345678", "x", nullptr, IDOK},  // the priv field is not looked at
      {"bob", 3, 2, "12345678", "12345", kPrivPasswordTooShort, 0},
      {"bob", 3, 2, "1234", "12345", kAuthPasswordTooShort, 0},  // auth first, alone
      {"bob", 3, 0, "", "", nullptr, IDOK},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.name) + " item " + std::to_string(k.item) + " level " + std::to_string(k.level) +
                 " " + k.auth + "/" + k.priv);
    test::Headless h;
    h.windows.runLoopWhileOpen = false;
    UsmTable t;
    t.users[2].userName = "carol";
    t.securityLevels = 3 << 4;  // user 2 at the level without a name: choosing it selects no level
    t.editedUser = 7;
    CSNMPv3 dlg(h.windows, nullptr, t);
    bool open = false;
    std::string kept;
    h.windows.onModal = [&](HeadlessView& v) {
      if (k.item) v.Pick(IDC_USM_INDEX, k.item - 1);
      v.Type(IDC_USM_USER_NAME, k.name);
      if (k.level >= 0) v.Pick(IDC_USM_LEVEL, k.level);
      v.Type(IDC_USM_AUTH_PASSWORD, k.auth);
      v.Type(IDC_USM_PRIV_PASSWORD, k.priv);
      v.Press(IDC_SUBMIT_KEY);
      open = !v.ended;
      kept = v.Control(IDC_USM_USER_NAME).Text() + "/" + v.Control(IDC_USM_AUTH_PASSWORD).Text() + "/" +
             v.Control(IDC_USM_PRIV_PASSWORD).Text();
    };
    const int code = dlg.DoModal();
    if (k.message) {
      EXPECT_TRUE(open);
      EXPECT_EQ(kept, std::string(k.name) + "/" + k.auth + "/" + k.priv);
      ASSERT_EQ(h.windows.messages.size(), 1u);
      EXPECT_EQ(h.windows.messages[0].text, k.message);
      EXPECT_EQ(h.windows.messages[0].title, k.message == kChooseIndexAndLevel ? "Warning" : "Error");
      EXPECT_EQ(h.windows.messages[0].icon, MbIcon::Warning);
    } else {
      EXPECT_FALSE(open);
      EXPECT_EQ(code, k.code);
      EXPECT_TRUE(h.windows.messages.empty());
    }
    const bool stored = !k.message && k.code == IDOK;
    EXPECT_EQ(t.editedUser, stored ? 2 : 7);
    EXPECT_EQ(t.users[2].userName, stored ? "bob" : "carol");
    if (stored) {
      EXPECT_EQ(t.editedLevel, k.level);
    }
    EXPECT_FALSE(t.usmResetRequested || t.contextUpdateRequested);
  }
}

// The user form: index, name and level as text, then both keys as 16 raw
// bytes each, equal to RFC 3414 keys from an independent implementation for
// the engine identifier as received. Each case follows a write at level 2,
// so that no earlier secret may linger in a key the level does not use.
TEST_F(SnmpFixture, TheUserFormCarriesTheLocalisedKeysAsRawBytes) {
  const UsmKey premise = OracleKey(kAuthNulTab, kEngine);
  ASSERT_NE(std::find(premise.begin(), premise.end(), 0), premise.end());
  ASSERT_NE(std::find(premise.begin(), premise.end(), '\t'), premise.end());
  const UsmKey zero{};
  const struct {
    std::string engine;
    int level;
    std::string auth, priv;
    UsmKey authKey, privKey;
  } cases[] = {
      {kEngine, 2, kAuthNulTab, "privpass", premise, OracleKey("privpass", kEngine)},
      {kEngine, 1, kAuthNulTab, "privpass", premise, zero},
      {kEngine, 0, "", "", zero, zero},
      {"", 2, kAuthNulTab, "privpass", OracleKey(kAuthNulTab, ""), OracleKey("privpass", "")},
      {"\x80\xff" "eng id", 1, "12345678", "", OracleKey("12345678", "\x80\xff" "eng id"), zero},
  };
  InConfiguration([&](HeadlessView&) {
    for (const auto& k : cases) {
      SCOPED_TRACE("level " + std::to_string(k.level) + " engine " + k.engine);
      ReadAndOpen(UsmFields(k.engine, 0, 0, "u", "c"), SetUser(8, "first", 2, "earlier1", "earlier2"));
      ReadAndOpen(UsmFields(k.engine, 0, 0, "u", "c"), SetUser(3, "bob", k.level, k.auth, k.priv));
      const std::string form = "Corvane\tSetSNMPv3\t" + kRowValues + "2\tbob\t" + std::to_string(k.level) + "\t";
      EXPECT_EQ(LastWrite(), form + Raw(k.authKey) + "\t" + Raw(k.privKey) + "\t");
      EXPECT_EQ(Snmp().Table().securityLevels, k.level << 4);  // the card's table, user 2 changed
    }
  });
}

// What is typed is what is used: the fields take 8 characters of a name and
// 16 of a password, and a longer text from the card goes back whole.
TEST_F(SnmpFixture, TypedTextIsCutAtTheLimitWhileTheCardsTextIsKeptWhole) {
  InConfiguration([&](HeadlessView&) {
  ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "0123456789"),
              SetUser(1, "abcdefghij", 1, "0123456789abcdefXYZW", ""));
  EXPECT_EQ(LastWrite(), "Corvane\tSetSNMPv3\t" + kRowValues + "0\tabcdefgh\t1\t" +
                             Raw(OracleKey("0123456789abcdef", kEngine)) + "\t" + Raw(UsmKey{}) + "\t");
  SetUsmReply("OK");
  ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "0123456789"), [](HeadlessView& v) { v.Escape(); });
  EXPECT_EQ(LastWrite(), "Corvane\tSetSNMPv3\t" + kRowValues + "8\t0123456789\t0\t");
  SetUsmReply("OK");
  ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "0123456789"), [](HeadlessView& v) {
    v.Type(IDC_USM_CONTEXT, "contextname");
    v.Escape();
  });
  EXPECT_EQ(LastWrite(), "Corvane\tSetSNMPv3\t" + kRowValues + "8\tcontextn\t0\t");
  });
}

// The table changes only by the answer to this operation's own request:
// not before it, not from another card, not after its five ticks, and never
// under the open dialog.
TEST_F(SnmpFixture, RepliesCountOnlyWhileThisCardsRequestIsPending) {
  InConfiguration([&](HeadlessView& cfg) {
    UsmReply(UsmFields("early", 0, 0, "x", "x"));
    ASSERT_TRUE(cfg.Press(ConfigurationIds::IDC_SNMPV3));
    UsmReply(UsmFields("forged", 0, 0, "x", "x"), kOther);
    UsmReply("broken\t1\t");
    Tick(4);
    EXPECT_EQ(Controller().State(), OperationState::Idle);
    Tick();
    UsmReply(UsmFields("late", 0, 0, "x", "x"));
    Tick(3);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Snmp().Table().engineId, "");

    std::string underDialog;
    ReadAndOpen(UsmFields(kEngine, 0, 0, "user", "ctx"), [&](HeadlessView& v) {
      UsmReply(UsmFields("again", 0, 0, "other", "x"));
      underDialog = Snmp().Table().engineId + " " + v.Control(UsmRowId(0, UsmColumn::Name)).Text();
      v.Press(IDC_USM_RESET);
    });
    EXPECT_EQ(underDialog, kEngine + " user1");
    Tick(6);
    EXPECT_EQ(dialogs, 1);
  });
}

// Reset goes out twice and awaits nothing; an empty user name sends nothing.
TEST_F(SnmpFixture, ResetIsSentTwiceAndAnEmptyNameSendsNothing) {
  InConfiguration([&](HeadlessView&) {
  ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "c"), [](HeadlessView& v) {
    v.Type(IDC_USM_USER_NAME, "ignored");
    v.Press(IDC_USM_RESET);
  });
  EXPECT_EQ(LastWrite(), "Corvane\tResetSNMPv3\t" + kRowValues);
  EXPECT_EQ(Sends(), 3u);
  EXPECT_EQ(Controller().State(), OperationState::Idle);

  ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "c"), [](HeadlessView& v) {
    v.Pick(IDC_USM_INDEX, 0);
    v.Type(IDC_USM_USER_NAME, "");
    v.Pick(IDC_USM_LEVEL, 0);
    v.Press(IDC_SUBMIT_KEY);
    EXPECT_TRUE(v.ended);
  });
  EXPECT_EQ(Sends(), 4u);  // the second SNMPv3 request only
  EXPECT_EQ(usmSent.back(), "rule Corvane\tSNMPv3\t" + kRowValues);
  Tick(10);
  EXPECT_TRUE(h.windows.messages.empty());
  EXPECT_EQ(Controller().State(), OperationState::Idle);
  });
}

// The write goes out twice, so the card answers "OK" twice: one message.
// An "OK" ends only its own wait: a SetConfigure sent since keeps its
// time-out. A write without answer times out on its fifth tick, and an "OK"
// after that is no success.
TEST_F(SnmpFixture, OneSuccessPerWriteAndAnOkEndsOnlyItsOwnWait) {
  auto escape = [](HeadlessView& v) { v.Escape(); };
  InConfiguration([&](HeadlessView&) {
    ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "c"), escape);
    SetUsmReply("OK", kOther);
    EXPECT_TRUE(h.windows.messages.empty());
    SetUsmReply("OK");
    SetUsmReply("OK");
    ASSERT_EQ(h.windows.messages.size(), 1u);
    EXPECT_EQ(h.windows.messages[0].text, "Update SNMPv3 USM successfully.");
    EXPECT_EQ(h.windows.messages[0].title, "Information");
    EXPECT_EQ(h.windows.messages[0].icon, MbIcon::None);
    EXPECT_EQ(Controller().State(), OperationState::Idle);
  });

  h.windows.messages.clear();
  InConfiguration([&](HeadlessView& cfg) {
    ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "c"), escape);
    cfg.Press(IDOK);  // the Configuration dialog's OK sends SetConfigure
  });
  ASSERT_TRUE(Last("SetConfigure"));
  Tick(2);
  SetUsmReply("OK");
  SetUsmReply("OK");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Update SNMPv3 USM successfully."});
  EXPECT_EQ(Controller().State(), OperationState::AwaitSetConfigure);
  EXPECT_TRUE(dlg->Busy());
  Tick(8);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Update SNMPv3 USM successfully.", kNoResponse}));

  h.windows.messages.clear();
  InConfiguration([&](HeadlessView&) {
    ReadAndOpen(UsmFields(kEngine, 0, 0, "u", "c"), escape);
    const std::int64_t sentAt = Now();
    Tick(4);
    EXPECT_TRUE(h.windows.messages.empty());
    Tick();
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoResponse});
    EXPECT_EQ(Now(), sentAt + 5);
    SetUsmReply("OK");
    EXPECT_EQ(Messages(), std::vector<std::string>{kNoResponse});
  });
}

}  // namespace
}  // namespace corvane
