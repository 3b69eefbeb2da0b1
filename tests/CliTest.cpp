// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <tuple>

#include "cli/Command.h"
#include "cli/Completion.h"
#include "cli/Credentials.h"
#include "cli/Environment.h"
#include "cli/commands/Commands.h"
#include "cli/DeviceArgs.h"
#include "cli/Output.h"

namespace corvane::cli {
namespace {

// ---- Text from the network, printed --------------------------------------

TEST(CliOutput, ControlBytesAreEscapedAndCsvFormulasGuarded) {
  struct Case {
    std::string wire, shown, csv;
  } cases[] = {
      {"QUIVA NMC", "QUIVA NMC", "QUIVA NMC"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "\"\\x1b]0;owned\\x07\""},  // OSC: sets the title
      {"\x1b[2J", "\\x1b[2J", "\\x1b[2J"},                                // CSI: clears the screen
      {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac", "a\\x09b\\x0d\\x0ac"},
      {"del\x7f", "del\\x7f", "del\\x7f"},
      {"\x9b" "2J", "\\x9b2J", "\\x9b2J"},  // C1 CSI, one byte
      {"\x80\x9f", "\\x80\\x9f", "\\x80\\x9f"},
      {"caf\xe9 \xa0\xff", "caf\xc3\xa9 \xc2\xa0\xc3\xbf", "caf\xc3\xa9 \xc2\xa0\xc3\xbf"},  // Latin-1 as UTF-8
      {"=HYPERLINK(\"x\")", "=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "+1", "'+1"},
      {"-2+3", "-2+3", "'-2+3"},
      {"@SUM(A1)", "@SUM(A1)", "'@SUM(A1)"},
      {"'quoted", "'quoted", "''quoted"},  // guarded too, so that reading drops exactly the guard
      {"a=b", "a=b", "a=b"},
      {"a,b", "a,b", "\"a,b\""},
      {"x;=1+1", "x;=1+1", "\"x;'=1+1\""},  // a cell of its own where ; separates
      {"a,+1;-2", "a,+1;-2", "\"a,'+1;'-2\""},
      {"a;b", "a;b", "\"a;b\""},
      {"a; =b", "a; =b", "\"a; =b\""},  // a cell that starts with a space is no formula
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Printable(c.wire), c.shown);
    EXPECT_EQ(CsvField(c.wire), c.csv);
  }
}

// A hostile reply in each column: the table and CSV carry no raw control
// byte, and JSON gives the text back as sent.
TEST(CliOutput, DeviceListFormatsKeepHostileTextInert) {
  DeviceList list;
  const std::string host = "\x1b]0;owned\x07\x1b[2J";
  // The address itself is a formula here, so the guard is tried on the first column of a row as
  // well.
  const int row = list.AppendDiscovered("=1+2");
  list.SetText(row, ColHostName, host);
  list.SetText(row, ColVersion, "\x9b" "1m");
  list.SetText(row, ColModel, "Mod\xe9le");
  list.SetText(row, ColMac, "00:19:\r\n");
  // Collects the raw control bytes below 0x20, and DEL, that are not in allowed. Bytes from 0x80
  // up are left out because UTF-8 text needs them, which is why the table is searched for C2 9B
  // separately.
  auto controls = [](const std::string& s, const std::string& allowed) {
    std::string bad;
    // Unsigned matters: where char is signed, bytes from 0x80 up would be negative and count as
    // below 0x20.
    for (unsigned char c : s)
      if ((c < 0x20 || c == 0x7F) && allowed.find(char(c)) == std::string::npos) bad += char(c);
    return bad;
  };
  const std::string table = DeviceListTable(list);
  EXPECT_EQ(controls(table, "\n"), "");
  EXPECT_NE(table.find("\\x1b]0;owned\\x07\\x1b[2J"), std::string::npos);
  EXPECT_EQ(table.find("\xc2\x9b"), std::string::npos);  // C1 never as UTF-8 either
  const std::string csv = DeviceListCsv(list);
  EXPECT_EQ(controls(csv, "\r\n"), "");
  // The row has to start with the guard directly after the header's line end.
  EXPECT_NE(csv.find("\r\n'=1+2,"), std::string::npos);
  // The MAC text contains a CR LF of its own; a third line end would mean that it had split the
  // row.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2);  // header and one row
  const auto json = nlohmann::json::parse(DeviceListJson(list));
  ASSERT_EQ(json.size(), 1u);
  EXPECT_EQ(json[0]["ip"], "=1+2");
  // The escape bytes survive the trip through JSON unchanged, because JSON escapes them in transit
  // and the parser restores them.
  EXPECT_EQ(json[0]["hostName"], host);
  EXPECT_EQ(json[0]["model"], "Mod\xc3\xa9le");
}

// --json: U+0080 to U+009F come out as \u escapes (U+009B would be a
// terminal's CSI); every other byte is nlohmann's own.
TEST(CliOutput, JsonEscapesC1ControlsAndNothingElse) {
  // Some literals are split because a hex escape takes every hex digit that follows: without the
  // gap, \x9b would also swallow the 2 of "2J".
  const std::pair<std::string, std::string> cases[] = {
      {"\xc2\x9b" "2J", "\"\\u009b2J\""},
      {"\xc2\x80|\xc2\x9f", "\"\\u0080|\\u009f\""},
      {"\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac", "\"\xc2\xa0" "caf\xc3\xa9 \xe2\x82\xac\""},  // from U+00A0 on: raw
      {"\x1b[2J\x7f", "\"\\u001b[2J\x7f\""},  // C0 as nlohmann escapes it, DEL as it leaves it
      {"\xe2\x80\x9b", "\"\xe2\x80\x9b\""},  // U+201B: the bytes 80 9B inside another character
  };
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(want);
    EXPECT_EQ(DumpJson(nlohmann::json(text)), want);
    // The escapes change only the spelling, so parsing must give back the same text.
    EXPECT_EQ(nlohmann::json::parse(DumpJson(nlohmann::json(text))), text);
  }
  // Keys too, in both kinds of object, indented as asked.
  nlohmann::ordered_json o = {{"z\xc2\x85", 1}, {"a", {"\xc2\x9b", 2.5, nullptr}}};
  // An ordered_json keeps its keys as inserted, so z stays before a; a plain json object would
  // sort them.
  EXPECT_EQ(DumpJson(o, 2), "{\n  \"z\\u0085\": 1,\n  \"a\": [\n    \"\\u009b\",\n    2.5,\n    null\n  ]\n}");
  const nlohmann::json plain = {{"ip", "198.18.0.10"}, {"n", -873187034}, {"list", {1, 2}}};
  // Without a C1 character the result must match nlohmann's own dump byte for byte, both indented
  // and compact.
  EXPECT_EQ(DumpJson(plain, 2), plain.dump(2));
  EXPECT_EQ(DumpJson(plain), plain.dump());
  // What is no UTF-8 goes through nlohmann's handler as asked.
  EXPECT_EQ(DumpJson(nlohmann::json("a\xff" "b"), -1, nlohmann::json::error_handler_t::replace), "\"a\xef\xbf\xbd" "b\"");
  // With no handler named, bytes that are not UTF-8 throw instead of being replaced.
  EXPECT_THROW(DumpJson(nlohmann::json("a\xff" "b")), nlohmann::json::type_error);

  // The signed value is shown as its 32 bits, in upper case and padded to eight digits: -873187034
  // + 4294967296 is 3421780262, which is CBF43926.
  EXPECT_EQ(ChecksumHex(-873187034), "CBF43926");
  EXPECT_EQ(ChecksumHex(0), "00000000");
  EXPECT_EQ(ChecksumHex(-1), "FFFFFFFF");
}

// ---- Addresses and DEVICE arguments --------------------------------------

TEST(CliAddresses, DottedQuadsAreStrict) {
  // The whole text must be four numbers of one to three digits, each at most 255. So 010 passes
  // but 0001 does not, and a leading space, a plus sign or a trailing dot refuses the address.
  const std::map<std::string, std::optional<IPv4Bytes>> cases = {
      {"198.18.0.10", IPv4Bytes{198, 18, 0, 10}},
      {"010.001.002.003", IPv4Bytes{10, 1, 2, 3}},  // as a hand-added row writes it: decimal
      {"0.0.0.0", IPv4Bytes{0, 0, 0, 0}},
      {"255.255.255.255", IPv4Bytes{255, 255, 255, 255}},
      {"999.1.1.1", std::nullopt},
      {"256.0.0.1", std::nullopt},
      {"x.y.z.w", std::nullopt},
      {"198.18.0.0/24", std::nullopt},
      {"1.2.3", std::nullopt},
      {"1.2.3.4.5", std::nullopt},
      {"1..3.4", std::nullopt},
      {"1.2.3.", std::nullopt},
      {" 1.2.3.4", std::nullopt},
      {"+1.2.3.4", std::nullopt},
      {"0001.2.3.4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(ParseDottedQuad(text), want) << text;
}

TEST(CliAddresses, MasksAreContiguousAndAtLeastEightBits) {
  const std::map<std::string, bool> cases = {
      {"255.255.255.0", true},  {"255.255.240.0", true}, {"255.255.255.255", true}, {"255.0.0.0", true},
      {"255.255.255.254", true}, {"0.255.0.255", false}, {"255.255.0.255", false}, {"255.254.255.0", false},
      {"a.b.c.d", false},       {"255.255.255", false},  {"254.0.0.0", false},       {"0.0.0.0", false},
  };
  for (const auto& [text, ok] : cases) {
    std::string error;
    EXPECT_EQ(ParseNetmask(text, error).has_value(), ok) << text;
    // The error text is filled exactly when the mask is refused, so callers can rely on either
    // sign.
    EXPECT_EQ(error.empty(), ok) << text << ": " << error;
  }
}

TEST(CliDevices, AddressOrAccountAtAddress) {
  struct Case {
    std::string arg;
    bool ok;
    std::string account, row;
  } cases[] = {
      {"198.18.0.10", true, "", "198.018.000.010"},
      {"admin@198.18.0.10", true, "admin", "198.018.000.010"},
      {"a@b@10.0.0.1", true, "a@b", "010.000.000.001"},  // split at the last @
      {"@10.0.0.1", true, "", "010.000.000.001"},
      {"sixteen-chars-ok@0.0.0.1", true, "sixteen-chars-ok", "000.000.000.001"},
      {"seventeen-chars-x@10.0.0.1", false, "", ""},
      {"ad\tmin@10.0.0.1", false, "", ""},  // a tab would shift the wire fields
      {"admin@", false, "", ""},
      {"admin@0.0.0.0", false, "", ""},
      {"admin@999.1.1.1", false, "", ""},
      {"10.0.0.1@admin", false, "", ""},
      {"card.example", false, "", ""},  // no host names: nothing is looked up
  };
  for (const Case& c : cases) {
    std::string error;
    const auto d = ParseDevice(c.arg, error);
    ASSERT_EQ(d.has_value(), c.ok) << c.arg << ": " << error;
    if (!d) {
      EXPECT_NE(error.find(EscapedLocal(c.arg)), std::string::npos) << error;  // names the argument, escaped
      continue;
    }
    EXPECT_EQ(d->account, c.account);
    EXPECT_EQ(d->RowText(), c.row);
  }
}

// The card must be named in requests exactly as the Add button's row names
// it, so that a card reads the command line's requests as the window's.
TEST(CliDevices, RequestsNameTheCardAsTheAddButtonsRow) {
  std::string error;
  const auto d = ParseDevice("admin@198.18.0.10", error);
  ASSERT_TRUE(d);
  // The same card is built a second way, through the function behind the Add button, to have a row
  // to compare with.
  DeviceList viaAdd;
  // The first callback answers with a fixed address, account and password in place of a user. The
  // second receives messages, and since none is expected any call fails the test.
  AddDevice(
      viaAdd, [](const AccountInput&) { return std::optional<AccountInput>({{198, 18, 0, 10}, "admin", "pw"}); },
      [](const std::string&, const std::string&) { FAIL(); });
  const auto access = AccessOf(*d, "pw", error);
  ASSERT_TRUE(access);
  // Whole request texts are compared, so a difference in address padding, MAC, account or password
  // would show.
  EXPECT_EQ(CardRequest("Configure", *access).Text(),
            CardRequest("Configure", {viaAdd.Text(0, ColAddress), viaAdd.Text(0, ColMac), viaAdd.Text(0, ColAccount),
                                      viaAdd.Password(0)})
                .Text());
  // A password the row would cut is refused.
  EXPECT_FALSE(AccessOf(*d, std::string(17, 'p'), error));
  // The limit is checked when the access is made, before any request could carry the password.
  EXPECT_NE(error.find("longer than 16"), std::string::npos);
}

// ---- The command base -----------------------------------------------------

// A command that records what it was run with.
class Probe : public Command {
 public:
  Probe() : Command("probe", "record the arguments", "Records its arguments.") {
    // The second field decides how a value is read: empty takes none, a plain word requires one,
    // and a word in brackets may be left out.
    options_ = {{"--flag", "", "a flag"}, {"--file", "FILE", "a value"}, {"--wait", "[N]", "a number or none"}};
    // At least one ITEM and no upper limit, which the usage line shows as "ITEM...".
    positionals_ = {{"ITEM", "one or more items", 1, -1}};
  }
  // Stays empty until Execute runs, which tells a refusal from a run.
  std::optional<Arguments> seen;

 protected:
  ExitStatus Execute(const Arguments& args, Streams) override {
    seen = args;
    return ExitStatus::Done;
  }
};

// Holds copies, because the table and its command are gone once Dispatched returns.
struct Outcome {
  ExitStatus status;
  std::string out, err;
  std::optional<Arguments> seen;
};

Outcome Dispatched(const std::vector<std::string>& args) {
  CommandTable table;
  table.push_back(std::make_unique<Probe>());
  // The reference is taken after the command has moved into the table, which owns it. The cast
  // holds because the table's only entry is the Probe just added.
  auto& probe = static_cast<Probe&>(*table.back());
  std::ostringstream out, err;
  const ExitStatus s = Dispatch(table, args, "prog", "Intro.\n", Streams{out, err});
  return {s, out.str(), err.str(), probe.seen};
}

TEST(CliCommand, ParsesOrRefusesBeforeRunning) {
  // inErr is searched for, not compared whole. With no arguments at all, the list of commands goes
  // to the error stream and the status is still BadArguments.
  struct Case {
    std::vector<std::string> args;
    ExitStatus status;
    std::string inErr;  // part of the message
  } refused[] = {
      {{}, ExitStatus::BadArguments, "probe  "},
      {{"frob"}, ExitStatus::BadArguments, "prog: unknown command frob"},
      {{"probe"}, ExitStatus::BadArguments, "prog probe: needs ITEM"},
      {{"probe", "--colour", "x"}, ExitStatus::BadArguments, "unknown option --colour"},
      {{"probe", "x", "--file"}, ExitStatus::BadArguments, "--file needs a value"},
      {{"probe", "--flag=1", "x"}, ExitStatus::BadArguments, "--flag takes no value"},
  };
  for (const Case& c : refused) {
    const Outcome r = Dispatched(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    // Parsing must be complete before Execute is called, so even a mistake in the last word leaves
    // nothing recorded.
    EXPECT_FALSE(r.seen) << "ran despite refusing";
  }

  // "--file f1" is later replaced by "--file=f2". The first --flag is an option, while the one
  // after "--" is an ordinary argument, as is the single dash.
  Outcome r = Dispatched({"probe", "a", "--file", "f1", "--flag", "--file=f2", "--", "--flag", "-"});
  ASSERT_EQ(r.status, ExitStatus::Done) << r.err;
  ASSERT_TRUE(r.seen);
  EXPECT_TRUE(r.seen->Has("--flag"));
  EXPECT_EQ(r.seen->Value("--file"), "f2");  // the last one given
  EXPECT_EQ(r.seen->Positionals(), (std::vector<std::string>{"a", "--flag", "-"}));

  r = Dispatched({"probe", "x"});
  EXPECT_FALSE(r.seen->Has("--flag"));
  // An option not given has no value at all, which callers can tell from an empty one.
  EXPECT_EQ(r.seen->Value("--file"), std::nullopt);

  // A value that may be left out: taken apart only when it is a number, so
  // an address after the option stays an argument.
  struct Optional {
    std::vector<std::string> args;
    std::optional<std::string> value;
    std::vector<std::string> positionals;
  } optional[] = {
      {{"probe", "--wait", "5", "x"}, "5", {"x"}},
      {{"probe", "--wait", "198.18.0.1"}, std::nullopt, {"198.18.0.1"}},
      {{"probe", "x", "--wait"}, std::nullopt, {"x"}},
      {{"probe", "--wait=07", "x"}, "07", {"x"}},
  };
  for (const auto& c : optional) {
    r = Dispatched(c.args);
    ASSERT_TRUE(r.seen) << r.err;
    EXPECT_TRUE(r.seen->Has("--wait"));
    EXPECT_EQ(r.seen->Value("--wait"), c.value);
    EXPECT_EQ(r.seen->Positionals(), c.positionals);
  }
}

TEST(CliCommand, HelpForTheProgramAndForEachCommand) {
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"help"}}) {
    const Outcome r = Dispatched(args);
    EXPECT_EQ(r.status, ExitStatus::Done);
    EXPECT_NE(r.out.find("Intro."), std::string::npos);
    // Names are padded to a common column, so the spaces are part of what is checked.
    EXPECT_NE(r.out.find("  probe               record the arguments\n"), std::string::npos) << r.out;
  }
  // The program's own help also lists its options and environment.
  const std::string help = Dispatched({"--help"}).out;
  EXPECT_NE(help.find("\nOptions:\n  --version           print the version and exit\n"), std::string::npos) << help;
  const auto environment = help.find("\nEnvironment:\n");
  ASSERT_NE(environment, std::string::npos) << help;
  // The search starts at the Environment heading, so a variable mentioned earlier in the help
  // would not count.
  for (const char* variable : {"CORVANE_PASSWORD", "CORVANE_BATCH_PASSWORD", "CORVANE_AUTH_PASSWORD",
                               "CORVANE_PRIV_PASSWORD", "XDG_STATE_HOME", "HOME"})
    EXPECT_NE(help.find(std::string("\n  ") + variable, environment), std::string::npos) << variable;
  // Help wins over anything else given, and nothing runs.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"probe", "--help"}, {"probe", "--colour", "-h"}, {"help", "probe"}}) {
    const Outcome r = Dispatched(args);
    EXPECT_EQ(r.status, ExitStatus::Done);
    EXPECT_FALSE(r.seen);
    // rfind with position 0 only matches at the very start, so this checks how the text begins.
    // The second case has an unknown option before -h and must still print help.
    EXPECT_EQ(r.out.rfind("Usage: prog probe [OPTIONS] ITEM...\n\nRecords its arguments.\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("  --file FILE         a value\n"), std::string::npos) << r.out;
  }
  // After "--", --help is an argument.
  const Outcome r = Dispatched({"probe", "--", "--help"});
  ASSERT_TRUE(r.seen);
  // The word is handed on as typed, and the command really ran.
  EXPECT_EQ(r.seen->Positionals(), std::vector<std::string>{"--help"});
}

// A mistyped name: the nearest names, by a letter dropped, added, changed
// or two swapped, or the one name it begins; nothing for what is no typo.
TEST(CliCommand, AMistypedNameSuggestsTheNearest) {
  const std::vector<std::string> commands = {"discover", "firmware-info", "upgrade", "upload-config",
                                             "config",   "snmpv3",        "help"};
  const std::vector<std::string> options = {"--help", "--json", "--csv", "--local", "--mask", "--all", "--max-cards"};
  const std::vector<std::string> group = {"get", "set", "reset", "restore", "check"};
  struct Case {
    std::string typed;
    // A reference to one of the lists above, which outlive the table of cases.
    const std::vector<std::string>& known;
    std::vector<std::string> want;
  } cases[] = {
      {"discovr", commands, {"discover"}},   {"dsicover", commands, {"discover"}},
      {"updrade", commands, {"upgrade"}},    {"upgrades", commands, {"upgrade"}},
      {"firmware", commands, {"firmware-info"}},  // the one name it begins
      {"upload", commands, {"upload-config"}},
      {"up", commands, {}},                  // begins two; too short for a typo
      {"frobnicate", commands, {}},
      {"--jsn", options, {"--json"}},        {"--cvs", options, {"--csv"}},
      {"--max-card", options, {"--max-cards"}}, {"--colour", options, {}},
      {"--", options, {}},                   {"bet", group, {"get", "set"}},
  };
  // Results come in the order of the known list: "bet" is one changed letter from both get and
  // set. A beginning helps only when it is the only match, so "up", which starts both upgrade and
  // upload-config, suggests nothing.
  for (const Case& c : cases) EXPECT_EQ(NearestWords(c.typed, c.known), c.want) << c.typed;
  EXPECT_EQ(DidYouMean("bet", group), " did you mean get or set?");
  // Only the closest names are kept: "bte" is one swap from bet, and get and set are further away.
  EXPECT_EQ(DidYouMean("bte", {"get", "set", "bet"}), " did you mean bet?");
  EXPECT_EQ(DidYouMean("zzz", group), "");

  // In the refusals: the word, the hint, then where to look; status 2.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"prbe", "x"}, "prog: unknown command prbe: did you mean probe? (see prog --help)\n"},
      {{"probe", "--flga", "x"}, "prog probe: unknown option --flga: did you mean --flag? (see prog probe --help)\n"},
      {{"--verison"}, "prog: unknown option --verison: did you mean --version? (see prog --help)\n"},
      {{"hepl"}, "prog: unknown command hepl: did you mean help? (see prog --help)\n"},
      {{"frob"}, "prog: unknown command frob (see prog --help)\n"},
  };
  // --version and help are suggested too, although neither is a command in the table.
  for (const auto& [args, message] : refused) {
    const Outcome r = Dispatched(args);
    EXPECT_EQ(r.status, ExitStatus::BadArguments);
    EXPECT_EQ(r.err, message);
    EXPECT_FALSE(r.seen);
  }
}

// "config get DEVICE": a group dispatches to its subcommands, with the
// invocation growing by each name.
TEST(CliCommand, GroupsDispatchToTheirSubcommands) {
  struct Group : CommandGroup {
    Group(CommandTable t) : CommandGroup("group", "a group", "Holds the probe.", std::move(t)) {}
  };
  CommandTable inner;
  inner.push_back(std::make_unique<Probe>());
  // This reference stays good through the moves below: moving a table moves the pointers, not the
  // Probe they own.
  auto& probe = static_cast<Probe&>(*inner.back());
  CommandTable table;
  table.push_back(std::make_unique<Group>(std::move(inner)));
  // Every run shares one table, so what the Probe recorded would last into later runs. The
  // refusals therefore come first and the successful run last.
  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    const ExitStatus s = Dispatch(table, args, "prog", "Intro.", Streams{out, err});
    return std::tuple(s, out.str(), err.str());
  };
  auto [s, out, err] = run({"--help"});
  EXPECT_NE(out.find("  group               a group\n"), std::string::npos) << out;
  std::tie(s, out, err) = run({"group", "--help"});
  EXPECT_EQ(s, ExitStatus::Done);
  EXPECT_EQ(out.find("Environment:"), std::string::npos) << out;  // the program's, not the group's
  // The usage line carries the invocation "prog group", and the inner command is listed directly
  // under the group's own text.
  EXPECT_EQ(out.rfind("Usage: prog group COMMAND [OPTIONS] [ARGUMENTS]\n\nHolds the probe.\n\nCommands:\n  probe ", 0), 0u)
      << out;
  std::tie(s, out, err) = run({"group", "probe", "--colour"});
  EXPECT_EQ(s, ExitStatus::BadArguments);
  // Both the message and its pointer to help use the full path of names, so the advice can be
  // typed as it stands.
  EXPECT_NE(err.find("prog group probe: unknown option --colour (see prog group probe --help)"), std::string::npos)
      << err;
  std::tie(s, out, err) = run({"group", "nope"});
  EXPECT_EQ(s, ExitStatus::BadArguments);
  EXPECT_NE(err.find("prog group: unknown command nope"), std::string::npos) << err;
  // Neither refusal within the group may have reached the Probe.
  EXPECT_FALSE(probe.seen);
  std::tie(s, out, err) = run({"group", "probe", "x"});
  EXPECT_EQ(s, ExitStatus::Done);
  ASSERT_TRUE(probe.seen);
  EXPECT_EQ(probe.seen->Positionals(), std::vector<std::string>{"x"});
}

// ---- Passwords ----------------------------------------------------------

struct FakeSecretInput : ISecretInput {
  // Stands for the environment: a name mapped to "" is set but empty, which differs from a name
  // that is missing.
  std::map<std::string, std::string> variables;
  bool terminal = false;
  // What the prompt returns; nullopt stands for a prompt that ended without a line.
  std::optional<std::string> typed;
  // Records each prompt shown, so a test can tell that nobody was asked.
  std::vector<std::string> prompts;
  std::optional<std::string> Variable(const std::string& name) override {
    const auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  }
  bool StdinIsTerminal() override { return terminal; }
  std::optional<std::string> Prompt(const std::string& prompt) override {
    prompts.push_back(prompt);
    return typed;
  }
  std::vector<std::string> forgotten;
  void Forget(const std::string& name) override {
    // Recorded even when the variable was never set, so the tests see the call itself and not just
    // its effect.
    forgotten.push_back(name);
    variables.erase(name);
  }
};

const SecretSource kPassword{"password", "CORVANE_PASSWORD", "--password-file", "Password for admin@10.0.0.1: "};

// Parses args the way a command that reads this secret would.
Arguments WithFile(std::optional<std::string> file) {
  // A real command does the parsing, so the option is declared and read the same way as in any
  // other command.
  struct Holder : Command {
    Holder() : Command("x", "", "") { options_ = {SecretFileOption(kPassword)}; }
    std::optional<Arguments> seen;
    ExitStatus Execute(const Arguments& a, Streams) override {
      seen = a;
      return ExitStatus::Done;
    }
  } holder;
  std::ostringstream sink;
  std::vector<std::string> args;
  if (file) args = {"--password-file", *file};
  holder.Run(args, "x", Streams{sink, sink});
  // The record is filled only if Execute ran, so these arguments must parse; the command takes no
  // positional arguments.
  return *holder.seen;
}

class CliCredentials : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& bytes) {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Each test gets its own directory, since the fixture is built anew for every test. The template
  // is a local array because mkdtemp writes the final name into it.
  std::filesystem::path dir_ = [] {
    char tmpl[] = "/tmp/corvane-cli-test.XXXXXX";
    return std::filesystem::path(::mkdtemp(tmpl));
  }();
};

TEST_F(CliCredentials, FileThenVariableThenPrompt) {
  // Each row sets up all the sources at once, so the order shows: a file beats a set variable, and
  // a variable beats the prompt. An empty file or variable is an empty password, not a reason to
  // try the next source.
  struct Case {
    const char* name;
    std::optional<std::string> fileBytes;  // --password-file given with this content
    std::optional<std::string> variable;
    bool terminal;
    std::optional<std::string> typed;
    std::optional<std::string> want;
    bool prompted;
  } cases[] = {
      {"file first line, CR LF cut", "s3cret\r\nsecond line\n", "env", true, "typed", "s3cret", false},
      {"file without line end", "s3cret", std::nullopt, false, std::nullopt, "s3cret", false},
      {"empty file: empty password", "", "env", false, std::nullopt, "", false},
      {"variable", std::nullopt, "from-env", true, "typed", "from-env", false},
      {"variable set but empty", std::nullopt, "", true, "typed", "", false},
      {"prompt on a terminal", std::nullopt, std::nullopt, true, "typed", "typed", true},
      {"prompt ended without a line", std::nullopt, std::nullopt, true, std::nullopt, std::nullopt, true},
      {"no terminal: refused", std::nullopt, std::nullopt, false, "typed", std::nullopt, false},
      {"too long", std::nullopt, std::string(17, 'x'), false, std::nullopt, std::nullopt, false},
      {"sixteen is fine", std::nullopt, std::string(16, 'x'), false, std::nullopt, std::string(16, 'x'), false},
      {"a tab would shift the wire fields", "pa55\tw0rd\n", std::nullopt, false, std::nullopt, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSecretInput input;
    input.terminal = c.terminal;
    input.typed = c.typed;
    if (c.variable) input.variables["CORVANE_PASSWORD"] = *c.variable;
    // The file is written only for cases that have content; otherwise the option is left out
    // altogether.
    const auto args = WithFile(c.fileBytes ? std::optional(Write("pw", *c.fileBytes)) : std::nullopt);
    std::string error;
    const auto secret = ObtainSecret(kPassword, args, error, input);
    EXPECT_EQ(secret, c.want);
    EXPECT_EQ(error.empty(), c.want.has_value()) << error;
    EXPECT_EQ(input.prompts, c.prompted ? std::vector<std::string>{kPassword.prompt} : std::vector<std::string>{});
    // Once a secret was had, its variable is gone (set or not, read or not).
    const bool had = c.fileBytes || c.variable || (c.terminal && c.typed);
    // This holds for refused secrets as well: a variable of 17 characters gives no password but is
    // still forgotten. Without a terminal nothing was obtained, so nothing is forgotten.
    EXPECT_EQ(input.forgotten, had ? std::vector<std::string>{"CORVANE_PASSWORD"} : std::vector<std::string>{});
    // Error text can end up in logs, so no part of a secret may appear in it. Sixteen x also match
    // inside the refused seventeen, and "pa55" is the part before the tab.
    for (const std::string& s : {std::string("s3cret"), std::string("from-env"), std::string("typed"),
                                 std::string(16, 'x'), std::string("pa55")})
      EXPECT_EQ(error.find(s), std::string::npos) << "the message shows the secret: " << error;
  }
}

// The process's own input: a variable read is taken out of the environment,
// and only that one. The bytes of a variable the process started with are
// overwritten too; tests/cli/cli_test.sh reads /proc/PID/environ for those.
TEST_F(CliCredentials, AVariableReadIsTakenOutOfTheEnvironment) {
  // A variable of its own keeps the test away from a real CORVANE_PASSWORD in the environment it
  // runs in.
  SecretSource source = kPassword;
  source.variable = "CORVANE_TEST_SECRET";
  // The neighbours are one letter longer, one shorter and one with a prefix, so a comparison by
  // beginning or by part of the name would remove too much.
  const struct {
    const char* name;
    const char* value;
    bool gone;
  } variables[] = {
      {"CORVANE_TEST_SECRET", "s3cret", true},
      {"CORVANE_TEST_SECRETS", "other", false},  // the same start, another name
      {"CORVANE_TEST_SECRE", "other", false},
      {"XCORVANE_TEST_SECRET", "other", false},
  };
  for (const auto& v : variables) ::setenv(v.name, v.value, 1);
  std::string error;
  // No input is passed here, so the process's real environment is read.
  EXPECT_EQ(ObtainSecret(source, WithFile(std::nullopt), error), "s3cret") << error;
  for (const auto& v : variables) {
    EXPECT_EQ(std::getenv(v.name) == nullptr, v.gone) << v.name;
    ::unsetenv(v.name);
  }
  // Given by a file, the variable is not needed either.
  ::setenv("CORVANE_TEST_SECRET", "s3cret", 1);
  // The file's value wins, and the variable is removed without having been used.
  EXPECT_EQ(ObtainSecret(source, WithFile(Write("pw", "from-file\n")), error), "from-file") << error;
  EXPECT_EQ(std::getenv("CORVANE_TEST_SECRET"), nullptr);
}

// Every password variable, read or not, leaves the environment when the
// program starts; the command that reads one still gets its value, once.
TEST_F(CliCredentials, PasswordVariablesLeaveTheEnvironmentAtStart) {
  const std::vector<std::string> names = SecretVariableNames();
  // Each variable that a command's help names for a password is among them.
  const std::string help = CompletionData(AllCommands(), "corvane-cli", "", {});
  for (std::size_t at = help.find("$CORVANE_"); at != std::string::npos; at = help.find("$CORVANE_", at + 1)) {
    const std::string name =
        help.substr(at + 1, help.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ_", at + 1) - at - 1);
    if (name.find("PASSWORD") != std::string::npos) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
  }
  EXPECT_EQ(names.size(), 4u);
  for (const std::string& name : names) ::setenv(name.c_str(), ("pw-" + name.substr(8, 4)).c_str(), 1);
  ::setenv("CORVANE_TEST_PLAIN", "stays", 1);
  TakeSecretVariables(names);
  for (const std::string& name : names) {
    EXPECT_EQ(std::getenv(name.c_str()), nullptr) << name;
    for (char** e = environ; *e; ++e) EXPECT_NE(std::string(*e).find(name), 0u) << *e;
  }
  EXPECT_STREQ(std::getenv("CORVANE_TEST_PLAIN"), "stays");
  ::unsetenv("CORVANE_TEST_PLAIN");
  // What a command reads it gets, and the value is then forgotten.
  SecretSource source = kPassword;
  source.variable = "CORVANE_BATCH_PASSWORD";
  std::string error;
  EXPECT_EQ(ObtainSecret(source, WithFile(std::nullopt), error), "pw-BATC") << error;
  EXPECT_FALSE(ProcessSecretInput().Variable("CORVANE_BATCH_PASSWORD"));
  EXPECT_EQ(ProcessSecretInput().Variable("CORVANE_PRIV_PASSWORD"), "pw-PRIV");
  for (const std::string& name : names) ProcessSecretInput().Forget(name);
  EXPECT_FALSE(ProcessSecretInput().Variable("CORVANE_PRIV_PASSWORD"));
}

// corvane-cli calls this first: no core file, and not dumpable. In a child,
// which the test then asks.
TEST(CliSecrets, TheProcessIsNotDumpableAndWritesNoCore) {
  // The settings hold for a whole process, and a lowered hard limit cannot be raised again without
  // privilege, so the test run itself must not take them on.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The child only reports through its exit status. It leaves with _exit, so the parent's copied
    // test state is not flushed or torn down twice.
    const bool set = KeepSecretsOutOfDumps();
    struct rlimit core {};
    ::getrlimit(RLIMIT_CORE, &core);
    ::_exit(!set ? 1 : ::prctl(PR_GET_DUMPABLE) != 0 ? 2 : core.rlim_cur != 0 || core.rlim_max != 0 ? 3 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The exit status means something only after a normal exit; a child ended by a signal stops the
  // test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not set, 2: still dumpable, 3: a core limit above 0";
}

TEST_F(CliCredentials, UnusableFilesAreRefusedWithoutHanging) {
  FakeSecretInput input;
  // The variable is set on purpose: a file that was asked for but cannot be used must be refused,
  // not quietly replaced by the next source.
  input.variables["CORVANE_PASSWORD"] = "env";
  std::string error;
  EXPECT_EQ(ObtainSecret(kPassword, WithFile((dir_ / "none").string()), error, input), std::nullopt);
  EXPECT_NE(error.find("--password-file"), std::string::npos) << error;
  EXPECT_NE(error.find("none"), std::string::npos) << error;
  error.clear();
  // Reading has to stop at a limit, since waiting for a line end here would never finish.
  EXPECT_EQ(ObtainSecret(kPassword, WithFile("/dev/zero"), error, input), std::nullopt);  // no line end ever
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  error.clear();
  EXPECT_EQ(ObtainSecret(kPassword, WithFile(dir_.string()), error, input), std::nullopt);  // a directory
  EXPECT_FALSE(error.empty());
}

// The real prompt on a pseudo-terminal: what is typed is not echoed, and the
// terminal gets its echo back after the line and after an interrupt.
TEST(CliPrompt, EchoIsOffWhileTypingAndRestoredAfter) {
  // Runs once with a finished line and once with an interrupt, because echo has to come back by a
  // different path in each.
  for (const bool interrupt : {false, true}) {
    SCOPED_TRACE(interrupt ? "interrupted" : "typed");
    // The child's answer comes through a pipe of its own, so it cannot mix with what appears on
    // the terminal.
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    int master = -1;
    // The child gets the new pseudo-terminal as its controlling terminal. That is what turns the
    // interrupt byte sent below into a signal for it.
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(result[0]);
      const auto line = ProcessSecretInput().Prompt("Password: ");
      // The brackets tell an empty line, "<>", from no line at all, "none".
      const std::string got = line ? "<" + *line + ">" : "none";
      (void)!::write(result[1], got.data(), got.size());
      ::_exit(0);
    }
    ::close(result[1]);
    // Wait (bounded) until the child has turned echo off, then type.
    struct termios t {};
    // Up to 5000 tries with a pause of 1 ms, so at least five seconds. Keys sent before echo is
    // off would appear on the screen and fail the test for the wrong reason.
    for (int i = 0; i < 5000; ++i) {
      ASSERT_EQ(::tcgetattr(master, &t), 0);
      if (!(t.c_lflag & ECHO)) break;
      ::usleep(1000);
    }
    ASSERT_FALSE(t.c_lflag & ECHO) << "echo never went off";
    // Byte 03 is Ctrl-C, which the terminal turns into SIGINT instead of passing it on as text.
    const std::string keys = interrupt ? std::string("hun\x03") : std::string("hunter2\n");
    ASSERT_EQ(::write(master, keys.data(), keys.size()), ssize_t(keys.size()));
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    std::string screen;
    char buf[256];
    for (;;) {
      pollfd p{master, POLLIN, 0};
      // The child has already ended, so everything it printed is waiting and a zero timeout is
      // enough. A read that fails once the other side is closed also ends the loop.
      if (::poll(&p, 1, 0) <= 0) break;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      screen.append(buf, std::size_t(n));
    }
    std::string got;
    // Reads until the end of the pipe, which comes only because the parent closed its own writing
    // end earlier; otherwise this would wait forever.
    for (ssize_t n; (n = ::read(result[0], buf, sizeof buf)) > 0;) got.append(buf, std::size_t(n));
    ::close(result[0]);
    // The settings are read again through the master side after the child has gone, so they show
    // what it left behind.
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_TRUE(t.c_lflag & ECHO) << "echo left off";
    ::close(master);
    EXPECT_NE(screen.find("Password: "), std::string::npos) << screen;
    // Both inputs start with "hun", so one search covers both rounds.
    EXPECT_EQ(screen.find("hun"), std::string::npos) << "echoed: " << screen;
    if (interrupt) {
      // After restoring echo the signal must still end the child, so that Ctrl-C at the prompt
      // stops the program and does not count as an empty password.
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT);
      EXPECT_EQ(got, "");
    } else {
      EXPECT_TRUE(WIFEXITED(status));
      EXPECT_EQ(got, "<hunter2>");
    }
  }
}

}  // namespace
}  // namespace corvane::cli
