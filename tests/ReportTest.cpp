// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "fleet/Report.h"

namespace corvane {
namespace {

// Counts milliseconds from the clock's epoch. The expected texts below show that epoch to be 1970
// in UTC.
ReportClock::time_point At(std::int64_t ms) { return ReportClock::time_point(std::chrono::milliseconds(ms)); }

constexpr std::int64_t k20240501 = 1714566896789;  // 2024-05-01T12:34:56.789Z

// One card per outcome, with the texts that quoting and the formula guard
// must carry (a comma, a leading =, Latin-1).
std::vector<CardReport> EveryOutcome() {
  const std::string file = "/fw/QUIVA NMC, v2 caf\xe9.bin";
  std::vector<CardReport> cards;
  std::uint8_t host = 10;
  for (int k = 0; k <= int(CardOutcome::NotReached); ++k) {
    const CardOutcome o = CardOutcome(k);
    CardReport c;
    c.address = {198, 18, 0, host++};
    c.account = host % 2 ? "=ops" : "adm,in\xe9";
    c.outcome = o;
    c.error = o == CardOutcome::Refused ? 2 : 0;
    if (o == CardOutcome::SkippedAlreadyAtVersion) c.version = "2.05, rev \"b\"";
    if (o == CardOutcome::NotBackAt) c.version = "198.18.0.51";
    // Cards named by their MAC: alone (no address), and with an address.
    if (o == CardOutcome::NotFound || o == CardOutcome::Provisioned) {
      c.address = {};
      c.mac = "00:19:C6:00:00:5" + std::to_string(k % 10);
    }
    if (o == CardOutcome::AddressInUse) c.mac = "00-19-c6-00-00-60";
    if (o == CardOutcome::Stalled) c.block = 37;
    c.file = file;
    c.checksum = host % 3 ? std::optional<std::int32_t>(-873187034) : std::nullopt;
    if (o != CardOutcome::NotReached) {
      c.start = At(k20240501 + host * 1000);
      c.end = At(k20240501 + host * 1000 + 4211);
    }
    cards.push_back(c);
  }
  return cards;
}

void ExpectSame(const std::vector<CardReport>& got, const std::vector<CardReport>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].address, want[i].address);
    EXPECT_EQ(got[i].account, want[i].account);
    EXPECT_EQ(got[i].outcome, want[i].outcome);
    EXPECT_EQ(got[i].error, want[i].error);
    EXPECT_EQ(got[i].file, want[i].file);
    EXPECT_EQ(got[i].checksum, want[i].checksum);
    EXPECT_EQ(got[i].start, want[i].start);
    EXPECT_EQ(got[i].end, want[i].end);
    EXPECT_EQ(got[i].version, want[i].version);
    EXPECT_EQ(got[i].mac, want[i].mac);
  }
}

TEST(Report, BothFormatsGiveEveryCardBack) {
  const auto cards = EveryOutcome();
  for (ReportFormat f : {ReportFormat::Json, ReportFormat::Csv}) {
    SCOPED_TRACE(f == ReportFormat::Json ? "json" : "csv");
    std::string error;
    const auto back = ParseReport(FormatReport(cards, f), f, error);
    ASSERT_TRUE(back) << error;
    ExpectSame(*back, cards);
    for (std::size_t i = 0; i < cards.size(); ++i)
      EXPECT_EQ((*back)[i].block, f == ReportFormat::Json ? cards[i].block : std::nullopt) << i;
  }
  // What people and scripts read.
  const CardReport& refused = cards[std::size_t(CardOutcome::Refused)];
  const CardReport& left = cards[std::size_t(CardOutcome::NotReached)];
  const std::string csv = FormatReport({refused, left}, ReportFormat::Csv);
  EXPECT_EQ(csv,
            "address,account,outcome,error,file,checksum,start,end\r\n"
            "198.18.0.23,\"adm,in\xc3\xa9\",refused,2,\"/fw/QUIVA NMC, v2 caf\xc3\xa9.bin\",,"
            "2024-05-01T12:35:20.789Z,2024-05-01T12:35:25.000Z\r\n"
            "198.18.0.42,'=ops,not reached,,\"/fw/QUIVA NMC, v2 caf\xc3\xa9.bin\",-873187034,,\r\n");
  // A word that holds a comma is quoted: the report's own reader takes it back.
  EXPECT_NE(FormatReport({cards[std::size_t(CardOutcome::ReadBackDiffers)]}, ReportFormat::Csv)
                .find(",\"written, read back differs\","),
            std::string::npos);
  const auto json = nlohmann::json::parse(FormatReport({refused, left}, ReportFormat::Json));
  EXPECT_EQ(json[0]["outcome"], "refused");
  EXPECT_EQ(json[0]["error"], 2);
  EXPECT_TRUE(json[0]["checksum"].is_null());
  EXPECT_EQ(json[1]["checksum"], -873187034);
  EXPECT_EQ(json[0]["start"], "2024-05-01T12:35:20.789Z");
  EXPECT_TRUE(json[1]["error"].is_null());
  EXPECT_TRUE(json[1]["start"].is_null());
  EXPECT_FALSE(json[1].contains("mac"));
  // A card named by its MAC alone: no address, its MAC; in CSV a last
  // column, only when a card has a MAC.
  const CardReport& byMac = cards[std::size_t(CardOutcome::NotFound)];
  const auto macJson = nlohmann::json::parse(FormatReport({byMac}, ReportFormat::Json));
  EXPECT_TRUE(macJson[0]["address"].is_null());
  EXPECT_EQ(macJson[0]["mac"], byMac.mac);
  const std::string macCsv = FormatReport({left, byMac}, ReportFormat::Csv);
  EXPECT_EQ(macCsv.substr(0, macCsv.find('\r')), "address,account,outcome,error,file,checksum,start,end,mac");
  EXPECT_NE(macCsv.find("\r\n,"), std::string::npos) << macCsv;
}

// How often a card was told again travels with a JSON report; a report
// written before resends were counted reads as none.
TEST(Report, JsonKeepsEachCardsResends) {
  auto cards = EveryOutcome();
  cards[1].resends = 3;
  std::string error;
  const auto back = ParseReport(FormatReport(cards, ReportFormat::Json), ReportFormat::Json, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ((*back)[1].resends, 3);
  EXPECT_EQ((*back)[0].resends, 0);
  const auto older = ParseReport(R"([{"address": "198.18.0.1", "outcome": "done"}])", ReportFormat::Json, error);
  ASSERT_TRUE(older) << error;
  EXPECT_EQ((*older)[0].resends, 0);
}

TEST(Report, RetryTakesBackEveryCardThatDidNotEndWell) {
  auto cards = EveryOutcome();
  std::vector<std::string> want;
  for (const CardReport& c : cards) {
    // Successes and skips stay; failures and the cards never reached go again.
    const OutcomeClass kind = ClassOf(c.outcome);
    EXPECT_EQ(EndedWell(c.outcome), kind == OutcomeClass::Success || kind == OutcomeClass::Skipped) << c.Word();
    if (!EndedWell(c.outcome)) want.push_back(c.account + "@" + FormatIPv4(c.address) + " " + c.mac);
  }
  test::TempDir dir;
  for (const std::string name : {"r.json", "r.CSV"}) {
    std::string error;
    ASSERT_TRUE(WriteReport(dir.File(name), cards, error)) << error;
    const auto retry = RetryCards(dir.File(name), error);
    ASSERT_TRUE(retry) << error;
    std::vector<std::string> got;
    for (const FleetCard& d : *retry) got.push_back(d.account + "@" + FormatIPv4(d.address) + " " + d.mac);
    EXPECT_EQ(got, want) << name;
  }
}

TEST(Report, TheFormatComesFromTheExtension) {
  // In "a.json/r" the dot belongs to the directory, so the name itself has no extension.
  const std::pair<const char*, std::optional<ReportFormat>> cases[] = {
      {"r.json", ReportFormat::Json}, {"/tmp/R.CSV", ReportFormat::Csv}, {"r.txt", std::nullopt},
      {"a.json/r", std::nullopt},     {"report", std::nullopt},
  };
  for (const auto& [path, want] : cases) {
    std::string error;
    EXPECT_EQ(ReportFormatOf(path, error), want) << path;
    if (!want) {
      EXPECT_EQ(error, std::string(path) + ": a report is named .json or .csv");
    }
  }
}

// A report edited by hand, or another file given by mistake, is refused
// with the place of the first thing the writer would not have written.
TEST(Report, AnythingTheWriterWouldNotWriteIsRefusedWithItsPlace) {
  const std::string head = "address,account,outcome,error,file,checksum,start,end\n";
  const std::tuple<ReportFormat, std::string, std::string> cases[] = {
      {ReportFormat::Csv, "address,outcome\n", "line 1: the header is not address,account,outcome,error,file,checksum,start,end"},
      {ReportFormat::Csv, head + "198.18.0.1,,ok,,,,,\n", "line 2: unknown outcome \"ok\""},
      {ReportFormat::Csv, head + "198.18.0.1,,refused,,,,,\n", "line 2: a refused card needs its error number"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,2,,,,\n", "line 2: an error number for a card that was not refused"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,,f,4294967296,,\n", "line 2: the checksum 4294967296 is not a 32-bit number"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,,,,2024-13-01T00:00:00.000Z,\n",
       "line 2: the start time 2024-13-01T00:00:00.000Z is not YYYY-MM-DDThh:mm:ss.mmmZ (UTC, 1970 to 2199)"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,,,,,6024-05-01T12:35:09.789Z\n",  // past the clock's end
       "line 2: the end time 6024-05-01T12:35:09.789Z is not YYYY-MM-DDThh:mm:ss.mmmZ (UTC, 1970 to 2199)"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,,,\n", "line 2: 6 fields where the header has 8"},
      {ReportFormat::Csv, head + "198.18.0.1,,done,,,,,\n198.18.0,,done,,,,,\n",
       "line 3: 198.18.0 is not an IPv4 address (four numbers 0 to 255)"},
      {ReportFormat::Csv, head.substr(0, head.size() - 1) + ",mac\n,,done,,,,,,00:19:C6:00:00\n",
       "line 2: \"00:19:C6:00:00\" is not a MAC address"},
      {ReportFormat::Json, "{}", "not a JSON array of cards"},
      {ReportFormat::Json, "[{\"address\": 5}]", "card 1: not an object of texts and numbers as a report writes them"},
      {ReportFormat::Json, R"([{"address": "198.18.0.1", "outcome": "done"}, {"address": "198.18.0.2", "outcome": "done", "end": "yesterday"}])",
       "card 2: the end time yesterday is not YYYY-MM-DDThh:mm:ss.mmmZ (UTC, 1970 to 2199)"},
      {ReportFormat::Json, R"([{"address": "198.18.0.1", "outcome": "done", "resends": -1}])",
       "card 1: resends is not a count"},
  };
  for (const auto& [format, text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseReport(text, format, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// A report nests two levels (an array of objects). Deeper nesting is
// refused before the JSON is parsed, by a count that skips brackets within
// strings; a file of 16 MiB of "[" is refused as one of 40 bytes is.
TEST(Report, DeepNestingIsRefusedBeforeItIsParsed) {
  // Repeats open and close n times around inner, so nest(2, "[", "", "]") gives "[[]]".
  const auto nest = [](std::size_t n, const std::string& open, const std::string& inner, const std::string& close) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += open;
    s += inner;
    for (std::size_t i = 0; i < n; ++i) s += close;
    return s;
  };
  const std::string deep = "nested deeper than 32 levels of arrays and objects: not a report, which nests two";
  const std::string notCards = "card 1: not an object of texts and numbers as a report writes them";
  const std::string card = R"({"address": "198.18.0.1", "outcome": "done", "file": )";
  // The limit counts arrays and objects together, the outer ones included. With the card's array
  // and object, nest(30) makes 2 + 30 = 32 levels and is still parsed; one array around nest(32)
  // makes 33 and is refused. An empty message means the text must parse.
  const std::pair<std::string, std::string> cases[] = {
      {nest(32, "[", "", "]"), notCards},  // as deep as may be: parsed, and refused for its shape
      {nest(33, "[", "", "]"), deep},
      {std::string(1 << 20, '['), deep},  // never closed
      {"[" + nest(32, "{\"a\": ", "1", "}") + "]", deep},
      {"[" + card + nest(30, "[", "", "]") + "}]", "card 1: not an object of texts and numbers as a report writes them"},
      {"[" + card + "\"" + std::string(100, '[') + std::string(100, '{') + "\"}]", ""},  // brackets in a text
      {"[" + card + "\"a\\\"" + std::string(100, '[') + "\"}]", ""},  // after an escaped quote, still a text
      {"[" + card + "\"a\\\\\"}, " + nest(33, "[", "", "]") + "]", deep},  // after an escaped backslash, a quote ends the text
  };
  for (const auto& [text, message] : cases) {
    // Cut to 80 characters because one of the texts is a mebibyte long.
    SCOPED_TRACE(text.substr(0, 80));
    std::string error;
    const auto cards = ParseReport(text, ReportFormat::Json, error);
    EXPECT_EQ(cards.has_value(), message.empty());
    EXPECT_EQ(error, message);
  }

  test::TempDir dir;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before ReadReport opens it.
  std::ofstream(dir.File("deep.json"), std::ios::binary) << std::string(16u << 20, '[');
  std::string error;
  EXPECT_FALSE(ReadReport(dir.File("deep.json"), error));
  // Reading from a file puts the path before the message that ParseReport gives for the same
  // fault.
  EXPECT_EQ(error, dir.File("deep.json") + ": " + deep);
}

}  // namespace
}  // namespace corvane
