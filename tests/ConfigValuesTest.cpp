// SPDX-License-Identifier: GPL-3.0-or-later
// FIELD=VALUE as "config set" and "config check" take it: the values the
// window shows by name, given by name, and every refusal naming the field
// and what it takes, before any card is asked.
#include <gtest/gtest.h>

#include "cli/ConfigValues.h"

namespace corvane::cli {
namespace {

// A card of every block whose values the cases below all change.
DeviceConfig Card() {
  DeviceConfig c;
  c.hasUserLimits = c.hasIPv6 = true;
  c.dhcpClient = 0;
  c.webEnabled = 0;
  c.telnetEnabled = 1;
  c.dhcpv6Client = 1;
  c.timeMode = 0;
  c.timeZone = 0;
  c.userLimits = 12;  // the device manager "Allow Any" by both its bits
  c.webPort = 80;
  c.telnetPort = 23;
  return c;
}

struct Outcome {
  std::optional<std::int64_t> number;  // the record's number for the field
  std::string refusal;
};

// One argument through the parser and the dialog's form of Card(), as
// "config set" and "config check" judge it.
Outcome Judge(const std::string& argument) {
  std::string error;
  const auto values = ParseAssignments({argument}, error);
  if (!values) return {std::nullopt, error};
  const DeviceConfig card = Card();
  ConfigurationForm form = FormOf(card);
  if (!ApplyToForm(*values, card, OffersFor(card, {}, {}), form, error)) return {std::nullopt, error};
  const Checked<DeviceConfig> taken = TakeForm(card, form);
  if (const auto* refusal = std::get_if<Refusal>(&taken)) return {std::nullopt, refusal->text};
  return {FieldNumber(std::get<DeviceConfig>(taken), *values->list.at(0).field), {}};
}

TEST(ConfigValues, ValuesByNameGiveTheRecordsNumbersOrARefusalThatSaysWhatTheFieldTakes) {
  const char* kZoneTakes = "timeZone takes a zone of the list that \"corvane-cli config zones\" prints";
  const char* kLimitsTakes = "userLimits takes admin, manager and readonly, each :any (Allow Any) or :lan";
  struct Case {
    std::string argument;
    std::optional<std::int64_t> number;
    std::string refusal;  // words the refusal holds
  };
  const Case cases[] = {
      // timeZone: index, text as the list shows it (any case), offset.
      {"timeZone=13", 13, {}},
      {"timeZone=013", 13, {}},
      {"timeZone=27", 27, {}},
      {"timeZone=GMT Dublin,Lisbon,London", 13, {}},
      {"timeZone=gmt dublin,lisbon,london", 13, {}},
      {"timeZone=GMT-04 Atlantic Time (Canada)", 8, {}},
      {"timeZone=GMT", 13, {}},
      {"timeZone=GMT+00", 13, {}},
      {"timeZone=GMT-0", 13, {}},
      {"timeZone=GMT+01", 14, {}},
      {"timeZone=GMT+1", 14, {}},
      {"timeZone=gmt+1", 14, {}},
      {"timeZone=GMT+03", 16, {}},  // not Tehran, at GMT+03:30
      {"timeZone=GMT+3:30", 17, {}},
      {"timeZone=GMT-03:30", 9, {}},
      {"timeZone=GMT+05:30", 20, {}},
      {"timeZone=GMT-12", 0, {}},
      {"timeZone=GMT+12", 27, {}},
      {"timeZone=28", {}, std::string("timeZone=28: ") + kZoneTakes + ": its index, 0 to 27"},
      {"timeZone=-1", {}, kZoneTakes},
      {"timeZone=+1", {}, kZoneTakes},
      {"timeZone=", {}, kZoneTakes},
      {"timeZone=GMT+13", {}, "no zone of the list is at GMT+13"},
      {"timeZone=GMT+03:15", {}, "no zone of the list is at GMT+03:15"},
      {"timeZone=GMT+0130", {}, kZoneTakes},
      {"timeZone=GMT+01:60", {}, kZoneTakes},
      {"timeZone=GMT+001", {}, kZoneTakes},
      {"timeZone=UTC+01", {}, kZoneTakes},
      {"timeZone=GMT+01 Amsterdam", {}, "did you mean \"GMT+01 Amsterdam,Berlin,Paris\"?"},
      {"timeZone=GMT-10 Hawai", {}, "did you mean \"GMT-10 Hawaii\"?"},
      // Flags: enabled / disabled or 1 / 0.
      {"dhcpClient=enabled", 1, {}},
      {"dhcpClient=1", 1, {}},
      {"webEnabled=Enabled", 1, {}},
      {"telnetEnabled=disabled", 0, {}},
      {"telnetEnabled=0", 0, {}},
      {"dhcpv6Client=DISABLED", 0, {}},
      {"dhcpClient=2", {}, "dhcpClient=2: dhcpClient takes enabled or disabled (or 1 or 0)"},
      {"dhcpClient=01", {}, "dhcpClient takes enabled or disabled"},
      {"dhcpClient=", {}, "dhcpClient takes enabled or disabled"},
      {"webEnabled=yes", {}, "webEnabled takes enabled or disabled"},
      {"webEnabled=enable", {}, "; did you mean enabled?"},
      {"dhcpv6Client=disable", {}, "dhcpv6Client takes enabled or disabled (or 1 or 0); did you mean disabled?"},
      // timeMode: sntp / manual or 0 / 1.
      {"timeMode=manual", 1, {}},
      {"timeMode=SNTP", 0, {}},
      {"timeMode=1", 1, {}},
      {"timeMode=01", {}, "timeMode=01: timeMode takes sntp or manual (or 0 or 1)"},
      {"timeMode=ntp", {}, "timeMode takes sntp or manual (or 0 or 1); did you mean sntp?"},
      // userLimits: CLASS:LIMIT items (a class left out keeps the card's
      // bits, the manager's 3 among them), or the number.
      {"userLimits=admin:any,manager:lan,readonly:lan", 1, {}},
      {"userLimits=readonly:any,admin:any,manager:any", 1 + 12 + 16, {}},
      {"userLimits=Admin:ANY", 1 + 12, {}},
      {"userLimits=manager:lan", 0, {}},
      {"userLimits=readonly:any", 12 + 16, {}},
      {"userLimits=21", 21 - 4 + 12, {}},  // the manager, shown "Allow Any" already, keeps its bits
      {"userLimits=16", 16, {}},
      {"userLimits=0", 0, {}},
      {"userLimits=2", {}, std::string("userLimits=2: ") + kLimitsTakes},
      {"userLimits=22", {}, kLimitsTakes},
      {"userLimits=+1", {}, kLimitsTakes},
      {"userLimits=", {}, kLimitsTakes},
      {"userLimits=admin", {}, kLimitsTakes},
      {"userLimits=admin:any,", {}, kLimitsTakes},
      {"userLimits=root:any", {}, kLimitsTakes},
      {"userLimits=admin:any,admin:lan", {}, "userLimits names admin twice; it takes admin, manager and readonly"},
      {"userLimits=manger:any", {}, "did you mean manager?"},
      {"userLimits=admin:anny", {}, "did you mean any?"},
      // A mistyped FIELD: the nearest names, case apart.
      {"timeserver1=ntp", {}, "unknown field timeserver1: did you mean timeServer1? (see --help for the names)"},
      {"TIMEZONE=13", {}, "unknown field TIMEZONE: did you mean timeZone?"},
      {"timeZon=13", {}, "unknown field timeZon: did you mean timeZone?"},
      {"Date=01/02/2011", {}, "unknown field Date: did you mean date?"},
      {"frob=1", {}, "unknown field frob (see --help for the names)"},
  };
  for (const Case& c : cases) {
    const Outcome got = Judge(c.argument);
    if (c.number) {
      EXPECT_EQ(got.number, c.number) << c.argument << ": " << got.refusal;
    } else {
      EXPECT_FALSE(got.number) << c.argument;
      EXPECT_NE(got.refusal.find(c.refusal), std::string::npos) << c.argument << ": " << got.refusal;
    }
  }
}

TEST(ConfigValues, EveryZoneOfTheListIsFoundByItsTextAndByItsOffset) {
  const std::vector<std::string> zones = TimeZoneTexts();
  ASSERT_EQ(zones.size(), std::size_t(kTimeZoneCount));
  for (int i = 0; i < kTimeZoneCount; ++i) {
    std::string why;
    EXPECT_EQ(FindTimeZone(zones[std::size_t(i)], zones, why), i) << why;
    EXPECT_EQ(FindTimeZone(ZoneOffset(zones[std::size_t(i)]), zones, why), i) << zones[std::size_t(i)] << ": " << why;
  }
  EXPECT_EQ(OffsetMinutes("GMT-03:30"), -210);
  EXPECT_EQ(OffsetMinutes("GMT+5:30"), 330);
  EXPECT_EQ(OffsetMinutes("GMT"), 0);
  EXPECT_EQ(OffsetMinutes("GMT 1"), std::nullopt);
}

TEST(ConfigValues, AnOffsetThatSeveralZonesShareIsRefusedNamingThem) {
  const std::vector<std::string> zones = {"GMT+05 Islamabad", "GMT+05:30 Bombay", "GMT+05 Tashkent"};
  std::string why;
  EXPECT_EQ(FindTimeZone("GMT+05", zones, why), std::nullopt);
  EXPECT_EQ(why, "takes one zone, and 2 zones of the list are at GMT+05: 0 \"GMT+05 Islamabad\", "
                 "2 \"GMT+05 Tashkent\"; give its index or its text");
  EXPECT_EQ(FindTimeZone("GMT+5:30", zones, why), 1);
  EXPECT_EQ(FindTimeZone("GMT+05 Tashkent", zones, why), 2);
  EXPECT_EQ(FindTimeZone("2", zones, why), 2);
  EXPECT_EQ(FindTimeZone("3", zones, why), std::nullopt);
  EXPECT_NE(why.find("its index, 0 to 2,"), std::string::npos) << why;
}

TEST(ConfigValues, TheCompletionOffersTheValueWordsOfTheFieldsThatHaveThem) {
  std::map<std::string, std::vector<std::string>> words;
  for (const auto& [field, values] : SettingValueWords()) words[field] = values;
  EXPECT_EQ(words["timeMode="], (std::vector<std::string>{"sntp", "manual"}));
  for (const char* flag : {"dhcpClient=", "webEnabled=", "telnetEnabled=", "dhcpv6Client="})
    EXPECT_EQ(words[flag], (std::vector<std::string>{"enabled", "disabled"})) << flag;
  ASSERT_EQ(words["timeZone="].size(), std::size_t(kTimeZoneCount));
  EXPECT_EQ(words["timeZone="][9], "GMT-03:30");
  EXPECT_EQ(words["timeZone="][13], "GMT");
  EXPECT_EQ(words["userLimits="].size(), 8u);
  EXPECT_EQ(words.count("hostName="), 0u);
  // Every word offered is taken.
  for (const auto& [field, values] : words)
    for (const std::string& value : values) EXPECT_TRUE(Judge(field + value).number) << field << value;
}

}  // namespace
}  // namespace corvane::cli
