// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's --devices: arguments and device files, in order, and
// every mistake refused with its place.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "DevicesProbe.h"
#include "TestSupport.h"

namespace corvane {
namespace {

void WriteAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

struct ProbeRun {
  cli::ExitStatus status;
  std::string out, err;
};

ProbeRun Probe(const std::vector<std::string>& args) {
  test::DevicesProbe probe;
  std::ostringstream out, err;
  const auto status = probe.Run(args, "probe", cli::Streams{out, err});
  return {status, out.str(), err.str()};
}

TEST(CliDeviceFile, ArgumentsThenEachFileInOrder) {
  test::TempDir dir;
  const std::string a = dir.File("a.csv"), b = dir.File("b.csv");
  WriteAll(a, "address,account,host name,mac\r\n198.18.0.20,ops,ups-20,00:19:C6:12:00:14\r\n198.18.0.21,,,\r\n");
  WriteAll(b, "account,address\r\nroot,10.0.0.1\r\n");
  // Cards named by their MAC (in an argument, and a line without an
  // address), and two cards of one address, each with its own MAC.
  const std::string c = dir.File("c.csv");
  WriteAll(c, "address,account,mac\r\n,ops,00-19-c6-00-00-52\r\n198.19.1.50,,00:19:C6:00:00:53\r\n"
              "198.19.1.50,,00:19:C6:00:00:54\r\n");
  const ProbeRun r = Probe({"admin@198.18.0.10", "--devices", a, "198.18.0.11", "--devices=" + b,
                            "admin@00:19:C6:00:00:51", "--devices", c});
  ASSERT_EQ(r.status, cli::ExitStatus::Done) << r.err;
  const auto got = nlohmann::json::parse(r.out);
  const std::vector<std::vector<std::string>> want = {{"198.18.0.10", "admin", "", ""},
                                                      {"198.18.0.11", "", "", ""},
                                                      {"0.0.0.0", "admin", "", "00:19:C6:00:00:51"},
                                                      {"198.18.0.20", "ops", "ups-20", "00:19:C6:12:00:14"},
                                                      {"198.18.0.21", "", "", ""},
                                                      {"10.0.0.1", "root", "", ""},
                                                      {"0.0.0.0", "ops", "", "00-19-c6-00-00-52"},
                                                      {"198.19.1.50", "", "", "00:19:C6:00:00:53"},
                                                      {"198.19.1.50", "", "", "00:19:C6:00:00:54"}};
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i]["ip"], want[i][0]);
    EXPECT_EQ(got[i]["account"], want[i][1]);
    EXPECT_EQ(got[i]["hostName"], want[i][2]);
    EXPECT_EQ(got[i]["mac"], want[i][3]);
  }
}

// Refused with the place of the mistake, exit 2, and nothing printed: a
// command would have sent nothing.
TEST(CliDeviceFile, EveryMistakeIsRefusedWithItsPlace) {
  test::TempDir dir;
  const std::string a = dir.File("a.csv"), bad = dir.File("bad.csv"), empty = dir.File("empty.csv");
  WriteAll(a, "address,account\n198.18.0.20,ops\n");
  WriteAll(bad, "address,account\n198.18.0.30,a\n198.18.0.3x,a\n");
  WriteAll(empty, "address,account\n");
  const std::string macs = dir.File("macs.csv"), shared = dir.File("shared.csv"), noMac = dir.File("nomac.csv");
  const std::string badMac = dir.File("badmac.csv");
  WriteAll(macs, "address,account,mac\n,ops,00-19-C6-00-00-51\n");
  WriteAll(badMac, "address,account,mac\n,ops,00-19-C6-00-00-51\n,ops,00:19:C6:00:00\n");
  WriteAll(shared, "address,account,mac\n198.19.1.50,,00:19:C6:00:00:53\n198.19.1.50,,\n");
  WriteAll(noMac, "address,account,mac\n,ops,\n");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"00:19:c6:00:00:51", "--devices", macs},
       "probe: " + macs + ": line 2: 00-19-C6-00-00-51 is named twice (first by the argument 00:19:c6:00:00:51)"},
      {{"--devices", badMac},
       "probe: " + badMac +
           ": line 3: \"00:19:C6:00:00\" is not a MAC address (six pairs of hex digits, apart by \":\" or \"-\")"},
      {{"--devices", shared},
       "probe: " + shared + ": line 3: 198.19.1.50 is named twice (first by " + shared + ": line 2)"},
      {{"--devices", noMac}, "probe: " + noMac + ": line 2: \"\" is not an IPv4 address (four numbers 0 to 255)"},
      {{"--devices", bad}, "probe: " + bad + ": line 3: \"198.18.0.3x\" is not an IPv4 address (four numbers 0 to 255)"},
      {{"198.18.0.20", "--devices", a},
       "probe: " + a + ": line 2: 198.18.0.20 is named twice (first by the argument 198.18.0.20)"},
      {{"--devices", a, "--devices", a}, "probe: " + a + ": line 2: 198.18.0.20 is named twice (first by " + a + ": line 2)"},
      {{"10.0.0.1", "admin@010.0.0.1"}, "probe: the argument admin@010.0.0.1: 10.0.0.1 is named twice (first by the argument 10.0.0.1)"},
      {{"10.0.0.256"}, "probe: 10.0.0.256: 10.0.0.256 is not an IPv4 address (four numbers 0 to 255)"},
      {{}, "probe: needs DEVICE or --devices FILE"},
      {{"--devices", empty}, "probe: the device file names no card"},
      {{"--devices", dir.File("none.csv")},
       "probe: " + dir.File("none.csv") + ": cannot be read (no such regular file, or no permission)"},
  };
  for (const auto& [args, message] : cases) {
    const ProbeRun r = Probe(args);
    EXPECT_EQ(r.status, cli::ExitStatus::BadArguments) << message;
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// A batch is served with one account: the cards of device files that name
// different ones are refused with the files and lines that name each, and
// --batch-account over other accounts is said to override them.
cli::DeviceArg Card(const std::string& ip, const std::string& account, const std::string& file = "", int line = 0) {
  cli::DeviceArg d;
  d.address = *ParseDottedQuad(ip);
  d.account = account;
  d.file = file;
  d.line = line;
  return d;
}

TEST(CliDeviceFile, DifferentAccountsAreNamedWithTheirLines) {
  const std::string tail = "; a batch is served with one (--batch-account)";
  std::vector<cli::DeviceArg> many;  // lines 2 to 41: every third "ops"
  for (int i = 0; i < 40; ++i) many.push_back(Card("10.0.0." + std::to_string(i + 1), i % 3 ? "admin" : "ops", "big.csv", i + 2));
  std::vector<cli::DeviceArg> accounts;  // seven accounts
  for (int i = 0; i < 7; ++i) accounts.push_back(Card("10.0.1." + std::to_string(i + 1), "user" + std::to_string(i), "u.csv", i + 2));
  struct Case {
    std::string name;
    std::vector<cli::DeviceArg> cards;
    std::optional<std::string> message;
  } cases[] = {
      {"agree, one without", {Card("10.0.0.1", "admin", "s.csv", 2), Card("10.0.0.2", "", "s.csv", 3), Card("10.0.0.3", "admin", "s.csv", 4)}, std::nullopt},
      {"none named", {Card("10.0.0.1", ""), Card("10.0.0.2", "")}, std::nullopt},
      {"one file",
       {Card("10.0.0.1", "admin", "s.csv", 2), Card("10.0.0.2", "admin", "s.csv", 3), Card("10.0.0.3", "admin", "s.csv", 4),
        Card("10.0.0.4", "guest", "s.csv", 5), Card("10.0.0.5", "admin", "s.csv", 6), Card("10.0.0.6", "", "s.csv", 7)},
       "s.csv: its cards have different accounts: \"admin\" (lines 2-4, 6), \"guest\" (line 5)" + tail},
      {"two files and a report's card",
       {Card("10.0.0.1", "admin", "a.csv", 2), Card("10.0.0.2", "guest", "b.csv", 2), Card("10.0.0.3", "guest", "b.csv", 3),
        Card("198.18.0.30", "ops")},
       "the cards have different accounts: \"admin\" (a.csv line 2), \"guest\" (b.csv lines 2-3), \"ops\" (198.18.0.30)" + tail},
      {"a long file, cut",
       many,
       "big.csv: its cards have different accounts: \"ops\" (lines 2, 5, 8, 11, 14, 17 and 8 more cards), "
       "\"admin\" (lines 3-4, 6-7, 9-10, 12-13, 15-16, 18-19 and 14 more cards)" + tail},
      {"many accounts, cut",
       accounts,
       "u.csv: its cards have different accounts: \"user0\" (line 2), \"user1\" (line 3), \"user2\" (line 4), "
       "\"user3\" (line 5), \"user4\" (line 6) and 2 more accounts" + tail},
      {"an account that is a terminal's escape",
       {Card("10.0.0.1", "\x9b" "2J", "s.csv", 2), Card("10.0.0.2", "admin", "s.csv", 3)},
       "s.csv: its cards have different accounts: \"\\u009b2J\" (line 2), \"admin\" (line 3)" + tail},
  };
  for (const Case& c : cases) EXPECT_EQ(cli::DifferentAccountsMessage(c.cards), c.message) << c.name;

  const std::vector<cli::DeviceArg> site = {Card("10.0.0.1", "admin", "s.csv", 2), Card("10.0.0.2", "root", "s.csv", 3),
                                            Card("10.0.0.3", "", "s.csv", 4), Card("10.0.0.4", "admin", "s.csv", 5)};
  EXPECT_EQ(cli::BatchAccountOverridesMessage(site, "root"),
            "--batch-account \"root\" overrides the accounts of s.csv: \"admin\" (lines 2, 5)");
  EXPECT_EQ(cli::BatchAccountOverridesMessage(site, "ops"),
            "--batch-account \"ops\" overrides the accounts of s.csv: \"admin\" (lines 2, 5), \"root\" (line 3)");
  EXPECT_EQ(cli::BatchAccountOverridesMessage({Card("10.0.0.1", "admin", "a.csv", 2), Card("10.0.0.2", "admin", "b.csv", 2)}, "ops"),
            "--batch-account \"ops\" overrides the accounts of the cards: \"admin\" (a.csv line 2, b.csv line 2)");
  EXPECT_EQ(cli::BatchAccountOverridesMessage({Card("10.0.0.1", "admin", "a.csv", 2), Card("10.0.0.3", "")}, "admin"),
            std::nullopt);
}

// The cards of --devices know their file and line, so the message names them.
TEST(CliDeviceFile, GatheredCardsKnowTheirFileAndLine) {
  test::TempDir dir;
  const std::string a = dir.File("a.csv"), list = dir.File("list.txt");
  WriteAll(a, "address,account\r\n198.18.0.20,ops\r\n\r\n198.18.0.21,admin\r\n");
  WriteAll(list, "198.18.0.30\n198.18.0.31\n");
  const ProbeRun r = Probe({"198.18.0.10", "--devices", a, "--devices", list});
  ASSERT_EQ(r.status, cli::ExitStatus::Done) << r.err;
  const auto got = nlohmann::json::parse(r.out);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4]["ip"], "198.18.0.31");
  EXPECT_EQ(got[4]["account"], "");

  struct Batch : cli::Command {
    Batch() : Command("batch", "a batch", "Checks a batch's accounts.") {
      options_ = {cli::DeviceFileOption(), {"--batch-account", "NAME", "the batch account"}};
      positionals_ = {{"DEVICE", "ADDRESS", 0, -1}};
    }
    cli::ExitStatus Execute(const cli::Arguments& args, cli::Streams io) override {
      std::string error;
      const auto devices = cli::GatherDevices(args, args.Positionals(), error);
      if (!devices) return Fail(io, cli::ExitStatus::BadArguments, error);
      if (const auto batch = args.Value("--batch-account")) {
        if (const auto warning = cli::BatchAccountOverridesMessage(*devices, *batch)) io.err << *warning << "\n";
      } else if (const auto message = cli::DifferentAccountsMessage(*devices)) {
        return Fail(io, cli::ExitStatus::BadArguments, *message);
      }
      return cli::ExitStatus::Done;
    }
  } batch;
  std::ostringstream out, err;
  EXPECT_EQ(batch.Run({"198.18.0.10", "--devices", a, "--devices", list}, "batch", cli::Streams{out, err}),
            cli::ExitStatus::BadArguments);
  EXPECT_EQ(err.str(), "batch: " + a + ": its cards have different accounts: \"ops\" (line 2), \"admin\" (line 4); "
                       "a batch is served with one (--batch-account)\n");
  err.str("");
  EXPECT_EQ(batch.Run({"--batch-account", "admin", "--devices", a}, "batch", cli::Streams{out, err}), cli::ExitStatus::Done);
  EXPECT_EQ(err.str(), "--batch-account \"admin\" overrides the accounts of " + a + ": \"ops\" (line 2)\n");
}


}  // namespace
}  // namespace corvane
