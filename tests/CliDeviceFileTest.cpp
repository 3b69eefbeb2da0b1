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

// The tests write device files into a temporary directory, run the probe command on them
// in-process, and compare its JSON output or its exact error text. WriteAll's stream is a
// temporary that closes at the end of the statement, so the content is on disk before Probe reads
// it. Binary mode keeps CR LF and LF as each test spells them. Probe then turns one argument list
// into a ProbeRun, which the tests inspect.
void WriteAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Status and both streams are kept apart, so that a refusal can be checked to leave standard
// output empty.
struct ProbeRun {
  cli::ExitStatus status;
  std::string out, err;
};

// Each call has its own command and streams, so one table row leaves nothing behind for the next.
// The name "probe" passed to Run is what starts the expected error messages.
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
  // The header has account before address and leaves out two columns, so values must be found by
  // column name; the missing ones come out as empty strings.
  WriteAll(b, "account,address\r\nroot,10.0.0.1\r\n");
  // Cards named by their MAC (in an argument, and a line without an
  // address), and two cards of one address, each with its own MAC.
  const std::string c = dir.File("c.csv");
  WriteAll(c, "address,account,mac\r\n,ops,00-19-c6-00-00-52\r\n198.19.1.50,,00:19:C6:00:00:53\r\n"
              "198.19.1.50,,00:19:C6:00:00:54\r\n");
  // Arguments and files are interleaved on purpose, and both spellings of the option are used. The
  // three arguments still come first, then the files as given: 3 + 2 + 1 + 3 = 9 cards.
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
  // This must stop the test on a mismatch, because the loop indexes a const JSON array, where an
  // index past the end is undefined.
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
  // A header alone reads without error; the refusal comes from having no card at the end.
  WriteAll(empty, "address,account\n");
  const std::string macs = dir.File("macs.csv"), shared = dir.File("shared.csv"), noMac = dir.File("nomac.csv");
  const std::string badMac = dir.File("badmac.csv");
  // The argument spells the same MAC with colons and small letters, so duplicates must be found by
  // value, while the message quotes each spelling as written.
  WriteAll(macs, "address,account,mac\n,ops,00-19-C6-00-00-51\n");
  WriteAll(badMac, "address,account,mac\n,ops,00-19-C6-00-00-51\n,ops,00:19:C6:00:00\n");
  // One address may appear twice when each row has its own MAC, but here the second row has none,
  // so it counts as naming the same card again.
  WriteAll(shared, "address,account,mac\n198.19.1.50,,00:19:C6:00:00:53\n198.19.1.50,,\n");
  // With neither address nor MAC, the row is refused for its empty address.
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
    // Comparing the whole text also proves that just one message is printed, with no usage text
    // after it.
    EXPECT_EQ(r.err, message + "\n");
    EXPECT_EQ(r.out, "");
  }
}

// The cards of --devices know their file and line, so the message names them.
TEST(CliDeviceFile, GatheredCardsKnowTheirFileAndLine) {
  test::TempDir dir;
  const std::string a = dir.File("a.csv"), list = dir.File("list.txt");
  // The blank third line yields no card and does not end the file: the row after it is still read.
  WriteAll(a, "address,account\r\n198.18.0.20,ops\r\n\r\n198.18.0.21,admin\r\n");
  // This list has no header, just an address on each line, so its cards have no account.
  WriteAll(list, "198.18.0.30\n198.18.0.31\n");
  const ProbeRun r = Probe({"198.18.0.10", "--devices", a, "--devices", list});
  ASSERT_EQ(r.status, cli::ExitStatus::Done) << r.err;
  const auto got = nlohmann::json::parse(r.out);
  // One argument, two cards from the first file and two from the list make five, so index 4 is the
  // list's last line.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[4]["ip"], "198.18.0.31");
  EXPECT_EQ(got[4]["account"], "");
}

}  // namespace
}  // namespace corvane
