// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "wire/Address.h"
#include "wire/Framing.h"

namespace corvane {
namespace {

using test::Decode;
using test::Encode;

// Three bytes form one 24-bit number with the first byte lowest, cut into sixes from the low end.
// For "a", 97 is 33 + 1 * 64, so the text is the characters for 33 and 1, "V" and "/", then two
// zeros, written "." each.
TEST(Radix64, EncodesTheExamplesLeastSignificantBitsFirst) {
  EXPECT_EQ(Encode("abc"), "V7qM");
  EXPECT_EQ(Encode("ab"), "V74.");
  EXPECT_EQ(Encode("a"), "V/..");
  EXPECT_EQ(Encode(""), "");
}

TEST(Radix64, DecodesAndCompletesTheLastGroupWithZeros) {
  EXPECT_EQ(Decode("V7qM"), "abc");
  // Four characters give three bytes whatever was encoded, so the fill comes back as a zero byte;
  // the length 3 keeps it in the expected string.
  EXPECT_EQ(Decode("V74."), std::string("ab\0", 3));
  EXPECT_EQ(Decode(""), "");
}

TEST(Radix64, DecodeFailures) {
  std::uint8_t out[16];
  EXPECT_EQ(Radix64Decode("V7qMV", 5, out), 0u);   // not a multiple of 4
  EXPECT_EQ(Radix64Decode("V7q+", 4, out), 0u);    // '+' is not in the alphabet
  EXPECT_EQ(Radix64Decode("V7qMV7q=", 8, out), 0u);  // fails after a good group
}

// Vectors made by passlib's h64, which shares our alphabet and byte order but
// writes no zero fill: a short last group there is completed with "." here.
TEST(Radix64, AgreesWithAnIndependentEncoder) {
  std::ifstream in(std::string(CORVANE_TEST_DATA) + "/radix64_vectors.txt");
  ASSERT_TRUE(in) << "tests/data/radix64_vectors.txt";
  bool any = false;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    const auto space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    std::string bytes;
    for (std::size_t i = 0; i + 1 < space; i += 2) bytes += char(std::stoi(line.substr(i, 2), nullptr, 16));
    std::string expected = line.substr(space + 1);
    // The outer % 4 is for a full last group: size 8 gives 4 - 0 = 4, which must become no dots at
    // all, while size 6 gives 2.
    expected.append((4 - expected.size() % 4) % 4, '.');
    EXPECT_EQ(Encode(bytes), expected) << line.substr(0, space);
    const std::string decoded = Decode(expected);
    EXPECT_EQ(decoded, bytes + std::string(decoded.size() - bytes.size(), '\0')) << expected;
    any = true;
  }
  // Without this a vector file holding only comments would pass.
  EXPECT_TRUE(any);
}

TEST(Radix64, EveryByteRoundTrips) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  const std::string enc = Encode(all);
  // 256 bytes need 86 groups of three, the last holding one byte; decoding gives 258 bytes, hence
  // the cut to 256 below.
  EXPECT_EQ(enc.size(), 4u * 86);
  EXPECT_EQ(Decode(enc).substr(0, 256), all);
}

TEST(Framing, RequestsEndEveryFieldWithATab) {
  RequestBuilder discover("Discover");
  EXPECT_EQ(discover.Text(), "Corvane\tDiscover\t");
  RequestBuilder upgrade("Upgrade");
  upgrade.Field("admin").Field("").Field("fw.bin").Field(-873187034L);
  EXPECT_EQ(upgrade.Text(), "Corvane\tUpgrade\tadmin\t\tfw.bin\t-873187034\t");
  EXPECT_EQ(Decode(std::string(upgrade.Encode())).substr(0, upgrade.Text().size()), upgrade.Text());
}

TEST(Framing, ARequestTooLongForOneDatagramIsNeverSentCut) {
  RequestBuilder r("SetConfigure");
  // The text is now 21 + 361 = 382 characters, tabs included, and still fits; the next field makes
  // it 413.
  r.Field(std::string(360, 'x'));
  EXPECT_FALSE(r.Overflowed());
  r.Field(std::string(30, 'y'));
  EXPECT_TRUE(r.Overflowed());
  EXPECT_TRUE(r.Encode().empty());
}

TEST(Framing, FieldReaderMovesFromTabToTab) {
  FieldReader r("a\t\tc\tlast");
  std::string_view f;
  ASSERT_TRUE(r.Next(f));
  EXPECT_EQ(f, "a");
  ASSERT_TRUE(r.Next(f));
  EXPECT_EQ(f, "");
  ASSERT_TRUE(r.Next(f));
  EXPECT_EQ(f, "c");
  EXPECT_FALSE(r.Next(f));  // no tab after it: missing
}

struct ParseCase {
  const char* text;
  bool ok;
  IPv4Bytes bytes;
};

// An "Error" reply's code: the first field whole (the window looks at its
// first byte), empty when there is none; a number only where it is one.
TEST(Framing, AnErrorCodeIsItsFirstFieldWhole) {
  const struct {
    const char* fields;
    const char* code;
    std::optional<std::int32_t> number;
  } cases[] = {
      {"2\t", "2", 2},           {"-1\t", "-1", -1},          {"99999\t", "99999", 99999},
      {"2x\t", "2x", {}},        {"\t", "", {}},              {"", "", {}},  // no field at all
      {"7", "", {}},             // a field without its tab is missing
      {"+1\t", "+1", {}},        {" 1\t", " 1", {}},          {"2147483648\t", "2147483648", {}},
      {"-2147483648\t", "-2147483648", INT32_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fields);
    FieldReader reader(c.fields);
    const std::string code = ReadErrorCode(reader);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(ErrorCodeNumber(code), c.number);
  }
}

// Each part is read leniently and kept modulo 256: 300 becomes 44, -1 becomes 255 and "x" becomes
// 0. Success needs three dots; "1.2.3" fails with the parts before its dots already stored.
TEST(ParseIPv4, KeepsItsQuirks) {
  const ParseCase cases[] = {
      {"192.168.1.20", true, {192, 168, 1, 20}},
      {"010.000.000.001", true, {10, 0, 0, 1}},
      {"1.2.3.4.5", true, {1, 2, 3, 4}},
      {"300.1.1.1", true, {44, 1, 1, 1}},
      {" 7.+8.-1.x", true, {7, 8, 255, 0}},
      {"...", true, {0, 0, 0, 0}},
      {"1.2.3", false, {1, 2, 0, 0}},
      {"", false, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    IPv4Bytes b{};
    EXPECT_EQ(ParseIPv4(c.text, b), c.ok) << c.text;
    EXPECT_EQ(b, c.bytes) << c.text;
  }
}

TEST(Address, FormatsWithAndWithoutPadding) {
  EXPECT_EQ(FormatIPv4({10, 0, 0, 1}), "10.0.0.1");
  EXPECT_EQ(FormatIPv4Padded({10, 0, 0, 1}), "010.000.000.001");
  std::array<std::uint8_t, 16> v6{};
  ASSERT_TRUE(ParseIPv6("fe80::1", v6));
  std::string text;
  ASSERT_TRUE(FormatIPv6(v6, text));
  EXPECT_EQ(text, "fe80::1");
  // Unlike ParseIPv4, a failed ParseIPv6 must leave its output as it was.
  auto untouched = v6;
  EXPECT_FALSE(ParseIPv6("fe80::zz", untouched));
  EXPECT_EQ(untouched, v6);
}

TEST(Address, ClassfulRule) {
  struct Case {
    IPv4Bytes card, local;
    bool same;
  } cases[] = {
      {{10, 1, 2, 3}, {10, 200, 0, 1}, true},        // class A: first byte
      {{10, 1, 2, 3}, {172, 16, 0, 1}, false},       // class B local
      {{172, 16, 9, 9}, {172, 16, 0, 1}, true},      // class B: two bytes
      {{172, 17, 0, 9}, {172, 16, 0, 1}, false},
      {{192, 168, 1, 20}, {192, 168, 1, 1}, true},   // class C: three bytes
      {{192, 168, 2, 20}, {192, 168, 1, 1}, false},
      {{224, 0, 0, 1}, {224, 0, 0, 1}, false},       // 224 and up: never
      {{127, 0, 0, 5}, {127, 0, 0, 1}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InClassfulNetwork(c.card, c.local), c.same) << FormatIPv4(c.card) << " from " << FormatIPv4(c.local);
}

}  // namespace
}  // namespace corvane
