// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>

#include "TestSupport.h"
#include "wire/DeviceConfig.h"

namespace corvane {
namespace {

// A card's Configure reply, field by field as it sends them.
const std::vector<std::string> kReply = {
    "ups contact", "ups-lab", "rack 4", "10.0.0.1", "255.0.0.0", "10.0.0.254", "10.0.0.53", "0", "1", "0",
    "8080", "23", "1", "27", "pool.ntp.org", "", "11", "02", "28", "23", "59", "07", "3", "FE80::1", "64",
    "fe80::fe", "2001:db8::53", "0"};
// The same fields as SetConfigure writes them back, unchanged.
const std::vector<std::string> kWritten = {
    "ups contact", "ups-lab", "rack 4", "10.0.0.1", "255.0.0.0", "10.0.0.254", "10.0.0.53", "0", "1", "0",
    "8080", "23", "1", "27", "pool.ntp.org", "", "11", "2", "28", "23", "59", "7", "3", "fe80::1", "64",
    "fe80::fe", "2001:db8::53", "0"};

// Every field gets a tab, the last one too, since a field without its tab is not accepted. n must
// not exceed f.size().
std::string Fields(const std::vector<std::string>& f, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += f[i] + "\t";
  return s;
}

// Reads into the caller's c without resetting it, so a test can see what an earlier reply left
// behind.
bool Read(const std::string& fields, DeviceConfig& c) {
  FieldReader r(fields);
  return ReadConfigureReply(r, c);
}

// A hand-added row: its address as shown, no MAC yet.
const CardAccess kCard{"010.000.000.001", "", "admin", "pw"};

TEST(ConfigureReply, WhatComesInGoesBackOutFieldForField) {
  for (std::size_t n : {22u, 23u, 28u}) {
    SCOPED_TRACE(n);
    DeviceConfig c;
    ASSERT_TRUE(Read(Fields(kReply, n), c));
    EXPECT_EQ(c.FieldCount(), int(n));
    // The two-digit "11" becomes 2011 here and goes out as "11" again, while the month "02" goes
    // out as "2".
    EXPECT_EQ(c.year, 2011);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.ipAddress, (IPv4Bytes{10, 0, 0, 1}));
    const BuiltRequest r = BuildSetConfigure(kCard, c);
    ASSERT_EQ(r.result, BuildResult::Ok);
    // The hand-added row's address exactly as shown, and its empty MAC.
    EXPECT_EQ(r.text, "Corvane\tSetConfigure\t010.000.000.001\t\tadmin\tpw\t" + Fields(kWritten, n));
    // Only the first text.size() decoded characters are compared; whatever decoding yields after
    // them is ignored.
    EXPECT_EQ(test::Decode(r.encoded).substr(0, r.text.size()), r.text);
  }
}

TEST(ConfigureReply, OptionalBlocksAndWhatTheyLeave) {
  DeviceConfig c;
  ASSERT_TRUE(Read(Fields(kReply, 28), c));
  // 22 fields: no user limits, and the IPv6 values stay as they were.
  ASSERT_TRUE(Read(Fields(kReply, 22), c));
  EXPECT_FALSE(c.hasUserLimits || c.hasIPv6);
  EXPECT_EQ(c.userLimits, 0);
  EXPECT_EQ(c.ipv6PrefixLength, 64);
  EXPECT_EQ(c.ipv6Address[0], 0xFE);
  // 23 fields: the IPv6 block is cleared.
  ASSERT_TRUE(Read(Fields(kReply, 28), c));
  // The 28-field read just before refills the IPv6 values; without it this check could pass on
  // values that were already empty.
  ASSERT_TRUE(Read(Fields(kReply, 23), c));
  EXPECT_TRUE(c.hasUserLimits && !c.hasIPv6);
  EXPECT_EQ(c.userLimits, 3);
  EXPECT_EQ(c.ipv6Address, IPv6Bytes{});
  EXPECT_EQ(c.ipv6PrefixLength, 0);
  EXPECT_EQ(c.dhcpv6Client, 0);
  // An IPv6 text that does not parse keeps its field; bytes keep their low 8 bits.
  ASSERT_TRUE(Read(Fields(kReply, 28), c));
  std::vector<std::string> odd = kReply;
  odd[23] = "not-an-address";
  odd[24] = "300";
  odd[13] = "30";
  ASSERT_TRUE(Read(Fields(odd, 28), c));
  EXPECT_EQ(c.ipv6Address[0], 0xFE);
  // 300 - 256 = 44.
  EXPECT_EQ(c.ipv6PrefixLength, 44);
  EXPECT_EQ(c.timeZone, 30);
}

TEST(ConfigureReply, DroppedWholeWhenARequiredFieldIsMissingOrBroken) {
  // index counts from 0 but the descriptions below count from 1, so index 3 is field 4.
  const auto with = [](std::size_t index, const std::string& text, std::size_t n) {
    std::vector<std::string> f = kReply;
    f[index] = text;
    return Fields(f, n);
  };
  const struct {
    const char* why;
    std::string fields;
  } dropped[] = {
      {"ends before field 22", Fields(kReply, 21)},
      {"field 22 without its tab", Fields(kReply, 21) + "07"},
      {"the IP address is no address", with(3, "10.0.0", 22)},
      {"the DNS address is no address", with(6, "dns", 28)},
      {"field 24 without 25 to 28", Fields(kReply, 24)},
      {"field 24 with only 25 to 27", Fields(kReply, 27)},
  };
  for (const auto& d : dropped) {
    DeviceConfig c;
    c.hostName = "before";
    EXPECT_FALSE(Read(d.fields, c)) << d.why;
    // Comparing the whole object, not just hostName, also catches a reply that was stored partly
    // before it failed.
    EXPECT_EQ(c, [] {
      DeviceConfig k;
      k.hostName = "before";
      return k;
    }()) << d.why;
  }
}

TEST(SetConfigure, NeverSentWithATabOrOverOneDatagram) {
  DeviceConfig c;
  ASSERT_TRUE(Read(Fields(kReply, 28), c));
  DeviceConfig tabbed = c;
  tabbed.systemLocation = "rack\t4";
  EXPECT_EQ(BuildSetConfigure(kCard, tabbed).result, BuildResult::TabInField);
  CardAccess tabbedAccount = kCard;
  tabbedAccount.account = "ad\tmin";
  EXPECT_EQ(BuildSetConfigure(tabbedAccount, c).result, BuildResult::TabInField);

  // Long texts from the card go back whole, up to the last byte that fits.
  DeviceConfig full = c;
  full.timeServer1 = std::string(51, 'a');
  full.timeServer2 = std::string(52, 'b');
  full.systemLocation = std::string(32, 'c');
  full.systemContact.clear();
  // Measured with an empty contact, so the contact can then fill exactly the kMaxRequestText -
  // used bytes that are left.
  const std::size_t used = BuildSetConfigure(kCard, full).text.size();
  full.systemContact = std::string(kMaxRequestText - used, 'd');
  const BuiltRequest fits = BuildSetConfigure(kCard, full);
  ASSERT_EQ(fits.result, BuildResult::Ok);
  EXPECT_EQ(fits.text.size(), kMaxRequestText);
  EXPECT_EQ(fits.encoded.size(), kMaxDatagram);
  // One byte past the limit must give TooLong and no datagram at all.
  full.systemContact += 'd';
  const BuiltRequest over = BuildSetConfigure(kCard, full);
  EXPECT_EQ(over.result, BuildResult::TooLong);
  EXPECT_TRUE(over.encoded.empty());
}

TEST(Version, ReadAsOneDecimalNumber) {
  // Leading blanks and one V are skipped, and reading stops at the first character that no longer
  // fits: "2.0.24" gives 2.0. Text without a number there gives 0.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"2.0", 2.0},   {"1.12", 1.12}, {"1.11", 1.11}, {"1.9", 1.9},  {"1.100", 1.1}, {"V2.05", 2.05},
      {"  2.05b", 2.05}, {"", 0},     {"V", 0},       {"VX2", 0},    {"0.5", 0.5},   {"inf", 0},
      {"2.0.24", 2.0}, {"-1", -1},   {".5", 0.5},
  };
  for (const auto& k : cases) EXPECT_DOUBLE_EQ(ReadVersion(k.text), k.value) << k.text;
  EXPECT_GT(ReadVersion("1.9"), ReadVersion("1.12"));  // numeric, not per component
}

// "2.05" is not read as 2 where the decimal separator is a comma.
TEST(Version, TheSameInAGermanLocale) {
  test::TempDir dir;
  // Copied into a string because a later setlocale call may overwrite the buffer it returns.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
    const std::string make = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no German locale can be made here";
    ::setenv("LOCPATH", dir.Path().c_str(), 1);
    // LOCPATH is needed only while setlocale loads the freshly built locale from the temporary
    // directory.
    const bool set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
    if (!set) GTEST_SKIP() << "no German locale can be made here";
  }
  // With a point as separator strtod would stop at the comma and return 2, and the checks below
  // would prove nothing.
  ASSERT_EQ(std::strtod("2,5", nullptr), 2.5);  // the locale is in force
  EXPECT_DOUBLE_EQ(ReadVersion("2.05"), 2.05);
  EXPECT_DOUBLE_EQ(ReadVersion("1.12"), 1.12);
  // The locale belongs to the whole process, so later tests would otherwise run with the decimal
  // comma.
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace corvane
