// SPDX-License-Identifier: GPL-3.0-or-later
// Provisioning plans as files: what discover --save writes, with the
// fields to give added, read as each line's card (by its MAC) and its
// FIELD=VALUEs; every refusal with its line, every line's at once.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "cli/PlanFile.h"

namespace corvane {
namespace {

// Parses one plan in memory and checks each entry three ways: the card to look for, the
// FIELD=VALUE texts, and the row with its target address. It then gives an address to the entry
// that came without one.
TEST(PlanFile, ASavedDeviceListWithTheFieldsAddedIsAPlan) {
  // The header mixes the columns that identify a card with the fields to give. Rows end in CRLF,
  // and the last cells are left empty to show that no stray carriage return becomes a timeZone
  // value.
  const std::string text =
      "address,account,host name,mac,ipAddress,hostName,timeZone\r\n"
      "198.19.1.50,admin,new-1,00:19:C6:00:00:51,198.18.0.51,ups-51,GMT+01\r\n"
      "198.19.1.50,,new-2,00:19:C6:00:00:52,,ups-52,\r\n"  // no address: --range gives one
      ",ops,,00-19-c6-00-00-53,198.18.0.53,caf\xc3\xa9,\r\n";
  std::vector<std::string> refusals;
  const auto plan = cli::ParsePlan(text, "plan.csv", refusals);
  // Stops here on a refused plan, since everything below dereferences it; the first refusal is
  // shown if there is one.
  ASSERT_TRUE(plan) << (refusals.empty() ? "" : refusals[0]);
  ASSERT_EQ(plan->size(), 3u);
  const struct {
    int line;
    std::string account, mac;
    std::vector<std::string> given;
    std::optional<std::string> target;
  } want[] = {
      {2, "admin", "00:19:C6:00:00:51", {"ipAddress=198.18.0.51", "hostName=ups-51", "timeZone=GMT+01"}, "198.18.0.51"},
      {3, "", "00:19:C6:00:00:52", {"hostName=ups-52"}, std::nullopt},
      {4, "ops", "00-19-c6-00-00-53", {"ipAddress=198.18.0.53", "hostName=caf\xc3\xa9"}, "198.18.0.53"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const cli::PlanEntry& e = (*plan)[i];
    SCOPED_TRACE(want[i].line);
    // Looked for by its MAC whatever its address column says.
    EXPECT_TRUE(e.card.NamedByMac());
    EXPECT_EQ(e.card.line, want[i].line);
    EXPECT_EQ(e.row.line, want[i].line);
    EXPECT_EQ(e.card.account, want[i].account);
    EXPECT_EQ(e.card.mac, want[i].mac);
    EXPECT_EQ(e.given, want[i].given);
    EXPECT_EQ(e.row.ipAddress ? std::optional(FormatIPv4(*e.row.ipAddress)) : std::nullopt, want[i].target);
  }
  // Index 1 is hostName, after ipAddress. The text form keeps the file's two UTF-8 bytes c3 a9,
  // while the value holds the single byte e9.
  EXPECT_EQ((*plan)[2].values.list[1].value, "caf\xe9");  // the field's Latin-1 bytes
  cli::PlanEntry given = (*plan)[1];
  cli::GiveAddress(given, {198, 18, 0, 60});
  EXPECT_EQ(given.given.back(), "ipAddress=198.18.0.60");
  EXPECT_TRUE(given.values.Names("ipAddress"));
  EXPECT_EQ(given.row.ipAddress, (IPv4Bytes{198, 18, 0, 60}));
}

TEST(PlanFile, EveryRefusalNamesItsLine) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> refusals;
  } cases[] = {
      {"no mac column", "address,account,ipAddress\n198.19.1.50,admin,198.18.0.51\n",
       {"p.csv: line 1: a plan names each card by its MAC: the header needs the column mac"}},
      {"a line without a MAC", "mac,ipAddress\n00:19:C6:00:00:51,198.18.0.51\n,198.18.0.52\n",
       {"p.csv: line 3: no MAC: a plan names each card by its MAC"}},
      {"a MAC that is none", "mac,hostName\n00:19:C6:00:00:5G,a\n",
       {"p.csv: line 2: \"00:19:C6:00:00:5G\" is not a MAC address (six pairs of hex digits, apart by \":\" or "
        "\"-\")"}},
      {"a field in other letters", "mac,hostname\n00:19:C6:00:00:51,a\n",
       {"p.csv: line 1: unknown column \"hostname\": a plan names its fields exactly as config set does (hostName); "
        "the card's name as found is \"host name\""}},
      {"an unknown column", "mac,ipAddres\n00:19:C6:00:00:51,198.18.0.51\n",
       {"p.csv: line 1: unknown column \"ipAddres\" (a plan has mac, the fields to give, and address, account, host "
        "name)"}},
      {"a password column", "mac,password\n00:19:C6:00:00:51,x\n",
       {"p.csv: line 1: a device file holds no passwords: remove the column \"password\""}},
      {"values refused, each line's",
       "mac,ipAddress,date,webPort\n00:19:C6:00:00:51,198.18.0,,\n00:19:C6:00:00:52,,13/01/2011,\n"
       "00:19:C6:00:00:53,198.18.0.53,,80\n00:19:C6:00:00:54,,,http\n",
       {"p.csv: line 2: ipAddress=198.18.0: ipAddress is not an IPv4 address (four numbers 0 to 255)",
        "p.csv: line 3: Error: The filed of month should between 1~12!",
        "p.csv: line 5: Corvane: Enter an integer."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh for each case, so that one case's refusals cannot show up in the next.
    std::vector<std::string> refusals;
    EXPECT_FALSE(cli::ParsePlan(c.text, "p.csv", refusals));
    EXPECT_EQ(refusals, c.refusals);
  }
  test::TempDir dir;
  // The temporary stream closes at the end of this statement, so the header is on disk before
  // ReadPlan opens the file.
  std::ofstream(dir.File("empty.csv")) << "mac,ipAddress\n";
  std::vector<std::string> refusals;
  EXPECT_FALSE(cli::ReadPlan(dir.File("empty.csv"), refusals));
  // A header without cards is refused under the file's path alone, with no line number.
  EXPECT_EQ(refusals, std::vector<std::string>{dir.File("empty.csv") + ": the plan names no card"});
}

}  // namespace
}  // namespace corvane
