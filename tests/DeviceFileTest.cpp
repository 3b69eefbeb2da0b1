// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "app/CorvaneDlg.h"
#include "devices/Csv.h"
#include "devices/DeviceFile.h"

namespace corvane {
namespace {

// Binary mode brings "\r\n" through unchanged on every platform, which the exact comparisons rely
// on. A file that cannot be opened yields an empty string rather than an error.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary, destroyed at the end of the statement, so the content is flushed and
// the file closed before the caller goes on to read it. A failed write goes unreported here.
void WriteAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Serves where the repeated unit is longer than one character, which std::string(n, c) cannot
// express. A count of zero or less gives an empty string.
std::string Repeated(const std::string& s, int n) {
  std::string out;
  while (n-- > 0) out += s;
  return out;
}

using namespace std::string_literals;

// ---- CSV --------------------------------------------------------------------

TEST(Csv, RecordsKeepQuotedCommasQuotesAndLineBreaksAndTheirLineNumbers) {
  std::string error;
  const auto r = ParseCsv("\xEF\xBB\xBF" "a,b\r\n\r\n\"x,1\",\"say \"\"hi\"\"\"\n\"two\nlines\",z\nlast,", error);
  ASSERT_TRUE(r) << error;
  ASSERT_EQ(r->size(), 4u);
  const std::pair<int, std::vector<std::string>> want[] = {
      {1, {"a", "b"}}, {3, {"x,1", "say \"hi\""}}, {4, {"two\nlines", "z"}}, {6, {"last", ""}}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*r)[i].line, want[i].first) << i;
    EXPECT_EQ((*r)[i].fields, want[i].second) << i;
  }
}

TEST(Csv, BrokenQuotingNamesItsLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"a\n\"open,b\nmore\n", "line 2: a quote is never closed"},
      {"a\n\"x\"y\n", "line 2: text after a closing quote"},
      {"a\nb\"c\n", "line 2: a quote inside a field that does not start with one"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseCsv(text, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// What a card or a user can put in a cell comes back as the same bytes:
// the formula guard and the quoting are undone exactly. (Control bytes are
// written escaped for people and come back as the escape's text.)
TEST(Csv, CellsReadBackAsTheBytesWritten) {
  for (const std::string s : {"", "admin", "=1+2", "+1", "-2", "@SUM(A1)", "'", "'=x", "''", "'plain", "a,b",
                              "say \"hi\"", "caf\xe9", "\xa0\xff", "ups,\"=cmd\"", " spaced ", "x;=1+1", "a,'=b",
                              ";'", "a;;@", ",,", "=a;=b,=c", "x'=y"}) {
    std::string error;
    const auto r = ParseCsv(CsvField(s) + ",end\r\n", error);
    ASSERT_TRUE(r) << s << ": " << error;
    ASSERT_EQ(r->size(), 1u) << s;
    EXPECT_EQ(CsvText(r->front().fields.at(0)), s) << CsvField(s);
  }
  EXPECT_FALSE(Utf8ToLatin1("\xe2\x82\xac"));  // the euro sign has no Latin-1 byte
  EXPECT_FALSE(Utf8ToLatin1("caf\xe9"));       // Latin-1 itself is no UTF-8
  EXPECT_FALSE(Utf8ToLatin1("\xc3"));
}

// A CSV line opened by a spreadsheet set to split on a comma, a semicolon
// or a tab, with or without regard to the quotes: no cell starts with a
// formula character.
TEST(Csv, NoCellStartsAFormulaWhateverTheSeparator) {
  const auto cells = [](const std::string& line, char separator, bool quotes) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const char c = line[i];
      if (quotes && c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') out.back() += line[++i];
        else quoted = !quoted;
      } else if (c == separator && !quoted) {
        out.emplace_back();
      } else {
        out.back() += c;
      }
    }
    return out;
  };
  const std::string values[] = {"x;=1+1", "=1+1", "a,=cmd|' /C calc'!A0", "a\t+1", "ups;-2;@SUM(A1)", "'=x;'=y",
                                "a,\"=b\";=c", ";=;=;"};
  for (const std::string& v : values) {
    const std::string line = "198.18.0.10," + CsvField(v) + "," + CsvField(v);
    for (const char separator : {',', ';', '\t'})
      for (const bool quotes : {true, false})
        for (std::string cell : cells(line, separator, quotes)) {
          if (!quotes && !cell.empty() && cell[0] == '"') cell.erase(0, 1);  // a quote read as text
          EXPECT_TRUE(cell.empty() || std::string("=+-@").find(cell[0]) == std::string::npos)
              << v << " as " << line << ", split on " << int(separator) << (quotes ? "" : " without quotes") << ": "
              << cell;
        }
  }
}

// ---- The device file --------------------------------------------------------

bool Same(const DeviceFileEntry& a, const DeviceFileEntry& b) {
  return a.address == b.address && a.account == b.account && a.hostName == b.hostName && a.mac == b.mac;
}

TEST(DeviceFile, WritesAHeaderAndALinePerCardAndReadsThemBack) {
  // In memory the text is Latin-1, so é is the single byte e9; in the file it is UTF-8, c3 a9. The
  // "x" shows that a MAC is carried as text without a check of its form.
  const std::vector<DeviceFileEntry> entries = {
      {{198, 18, 0, 10}, "admin", "ups-1", "00:19:C6:12:00:0A", 0},
      {{10, 0, 0, 1}, "", "rack 3, \"north\"", "", 0},
      {{198, 18, 1, 2}, "=cmd", "caf\xe9", "x", 0},
      {{198, 18, 1, 3}, "'op", "", "", 0},
  };
  const std::string text = FormatDeviceFile(entries);
  // Addresses are written without padding. The comma and quotes in `rack 3, "north"` cause the
  // cell to be quoted and its quotes doubled, "=cmd" gains an apostrophe, and "'op" gains a second
  // one so that reading can take exactly one off again.
  EXPECT_EQ(text,
            "address,account,host name,mac\r\n"
            "198.18.0.10,admin,ups-1,00:19:C6:12:00:0A\r\n"
            "10.0.0.1,,\"rack 3, \"\"north\"\"\",\r\n"
            "198.18.1.2,'=cmd,caf\xc3\xa9,x\r\n"
            "198.18.1.3,''op,,\r\n");
  std::string error;
  const auto back = ParseDeviceFile(text, error);
  ASSERT_TRUE(back) << error;
  ASSERT_EQ(back->size(), entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_TRUE(Same((*back)[i], entries[i])) << i;
    EXPECT_EQ((*back)[i].line, int(i) + 2);
  }
}

TEST(DeviceFile, ColumnsComeInAnyOrderAndHostNameAndMacMayBeMissing) {
  // Columns are found by header name and not by position: the first case puts the account before
  // the address. Case is ignored, a space after the comma is accepted, and "IP Address",
  // "HostName" and "Mac Address" are other spellings of the same columns. Padded octets are
  // decimal, so 010 is 10 and not octal 8.
  struct Case {
    const char* text;
    DeviceFileEntry want;
  } cases[] = {
      {"Account, IP Address\nop,10.0.0.1\n", {{10, 0, 0, 1}, "op", "", "", 0}},
      {"address,account,MAC\n10.0.0.1,,aa:bb\n", {{10, 0, 0, 1}, "", "", "aa:bb", 0}},
      {"ADDRESS,Account,HostName,Mac Address\r\n010.000.000.001,a,h,m\r\n", {{10, 0, 0, 1}, "a", "h", "m", 0}},
  };
  for (const Case& c : cases) {
    std::string error;
    const auto e = ParseDeviceFile(c.text, error);
    ASSERT_TRUE(e) << c.text << ": " << error;
    ASSERT_EQ(e->size(), 1u);
    EXPECT_TRUE(Same(e->front(), c.want)) << c.text;
  }
}

TEST(DeviceFile, AMalformedFileIsRefusedAtItsFirstBadLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "no header line (address,account,host name,mac)"},
      {"address\n10.0.0.1\n", "line 1: the header needs the columns address and account"},
      {"address,account,Password\n", "line 1: a device file holds no passwords: remove the column \"Password\""},
      {"address,acount\n", "line 1: unknown column \"acount\" (a device file has address, account, host name, mac)"},
      {"address,account,ip address\n", "line 1: the column \"ip address\" comes twice"},
      {"address,account\n10.0.0.1,a\n\n10.0.0,a\n", "line 4: \"10.0.0\" is not an IPv4 address (four numbers 0 to 255)"},
      {"address,account\n 10.0.0.1,a\n", "line 2: \" 10.0.0.1\" is not an IPv4 address (four numbers 0 to 255)"},
      {"address,account\n0.0.0.0,a\n", "line 2: 0.0.0.0 is not a card's address"},
      {"address,account\n10.0.0.1,a,b\n", "line 2: 3 fields where the header has 2"},
      {"address,account\n10.0.0.1\n", "line 2: 1 field where the header has 2"},
      {"address,account\n10.0.0.1,seventeen-chars-x\n", "line 2: the account is longer than 16 characters"},
      {"address,account\n10.0.0.1,\"ad\tmin\"\n", "line 2: the account holds a control character"},
      {"address,account,mac\n10.0.0.1,a,\"00\t19\"\n", "line 2: the mac holds a control character"},
      {"address,account,host name\n10.0.0.1,a,\xe2\x82\xac\n", "line 2: the host name is not UTF-8 text within Latin-1"},
      {"address,account\n10.0.0.1,\"a\n10.0.0.2,b\n", "line 2: a quote is never closed"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseDeviceFile(text, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// A plain list of addresses, one per line, as a script or a spreadsheet's
// column gives it: cards without an account.
TEST(DeviceFile, APlainListOfAddressesIsADeviceFile) {
  std::string error;
  const auto e = ParseDeviceFile("198.18.0.10\r\n 198.18.0.11\t\n\n010.0.0.1\n", error);
  ASSERT_TRUE(e) << error;
  const std::vector<DeviceFileEntry> want = {
      {{198, 18, 0, 10}, "", "", "", 1}, {{198, 18, 0, 11}, "", "", "", 2}, {{10, 0, 0, 1}, "", "", "", 4}};
  ASSERT_EQ(e->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(Same((*e)[i], want[i])) << i;
    EXPECT_EQ((*e)[i].line, want[i].line);
  }
  const std::pair<const char*, const char*> refused[] = {
      {"10.0.0.1\n10.0.0.300\n", "line 2: \"10.0.0.300\" is not an IPv4 address (four numbers 0 to 255)"},
      {"10.0.0.1\n10.0.0.2,admin\n",
       "line 2: 2 fields in a list of addresses (without a header, a line holds one address)"},
      {"10.0.0.1\naddress\n", "line 2: \"address\" is not an IPv4 address (four numbers 0 to 255)"},
      {"10.0.0.1\n0.0.0.0\n", "line 2: 0.0.0.0 is not a card's address"},
      {"10.0.0.1,admin\n",
       "line 1 is not a device file header (address,account[,host name][,mac]) nor an IPv4 address"},
  };
  for (const auto& [text, message] : refused) {
    EXPECT_FALSE(ParseDeviceFile(text, error)) << text;
    EXPECT_EQ(error, message);
  }
}

// A file named as a device file by mistake may be one its reader may not
// read (corvane-cli can run as root): of a first line that names none of
// our columns nothing is quoted; of a header, a column's first 40
// characters at most.
TEST(DeviceFile, AFirstLineIsQuotedOnlyWhenItIsAHeader) {
  const std::string notHeader = " is not a device file header (address,account[,host name][,mac]) nor an IPv4 address";
  const std::pair<std::string, std::string> cases[] = {
      {"root:$y$j9T$secretsalt$secrethash:19000:0:99999:7:::\ndaemon:*:19000\n", "line 1" + notHeader},
      {"db_password=secret\n", "line 1" + notHeader},
      {"secret words only\n", "line 1" + notHeader},
      {"0.000000 1700000000 secret\nUTC\n", "line 1" + notHeader},  // starts with a digit: no address either
      {"\n\nuser,secret\n", "line 3" + notHeader},
      {"address,acount\n", "line 1: unknown column \"acount\" (a device file has address, account, host name, mac)"},
      {"Address,account,password\n", "line 1: a device file holds no passwords: remove the column \"password\""},
      {"address,account," + std::string(45, 'z') + "\n",
       "line 1: unknown column \"" + std::string(40, 'z') +
           "\"... (a device file has address, account, host name, mac)"},
  };
  for (const auto& [text, message] : cases) {
    std::string error;
    EXPECT_FALSE(ParseDeviceFile(text, error)) << text;
    EXPECT_EQ(error, message);
    EXPECT_EQ(error.find("secret"), std::string::npos) << error;
  }
}

// What a message echoes of a local file reaches a terminal: quoted, control
// bytes escaped, cut short; and a binary file is echoed not at all.
TEST(DeviceFile, WhatAMessageEchoesOfAFileIsInertAndShort) {
  const std::pair<std::string, std::string> quoted[] = {
      {"plain", "\"plain\""},
      {"\x1b]0;owned\x07\x1b[2J", "\"\\x1b]0;owned\\x07\\x1b[2J\""},  // OSC sets the title, CSI clears
      {"\xc2\x9b" "31m", "\"\\u009b31m\""},                        // C1 CSI written as UTF-8
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},      // text stays text
      {"caf\xe9\xc3", "\"caf\\xe9\\xc3\""},                        // bytes that are no UTF-8
      {"\xc0\xaf\xed\xa0\x80", "\"\\xc0\\xaf\\xed\\xa0\\x80\""},   // overlong, surrogate
      {"say \"hi\" \\", "\"say \\\"hi\\\" \\\\\""},
      {std::string(40, 'x'), "\"" + std::string(40, 'x') + "\""},
      {std::string(41, 'x'), "\"" + std::string(40, 'x') + "\"..."},
      {std::string(50, '\xc3'), "\"" + Repeated("\\xc3", 40) + "\"..."},  // an escape is one character
  };
  for (const auto& [text, want] : quoted) EXPECT_EQ(QuotedExcerpt(text), want) << want;
  // A path or an argument in a message: the same escapes, whole and unquoted.
  const std::pair<std::string, std::string> escaped[] = {
      {"/srv/fw/caf\xc3\xa9.bin", "/srv/fw/caf\xc3\xa9.bin"},
      {"say \"hi\" \\", "say \"hi\" \\"},
      {"\x1b[2Jx\x7f", "\\x1b[2Jx\\x7f"},
      {"\xc2\x9b" "2J\x9b", "\\u009b2J\\x9b"},
      {std::string(41, 'x'), std::string(41, 'x')},
  };
  for (const auto& [text, want] : escaped) EXPECT_EQ(EscapedLocal(text), want) << want;

  const std::pair<std::string, std::string> refused[] = {
      {"address,account,\x1b]0;owned\x07\n",
       "line 1: unknown column \"\\x1b]0;owned\\x07\" (a device file has address, account, host name, mac)"},
      {"address,account\n\x1b[2J10.0.0.1,a\n", "line 2: \"\\x1b[2J10.0.0.1\" is not an IPv4 address (four numbers 0 to 255)"},
      {"address," + std::string(100, 'y') + "\n",
       "line 1: unknown column \"" + std::string(40, 'y') + "\"... (a device file has address, account, host name, mac)"},
      {"address,account,Password\x9b\n", "line 1: a device file holds no passwords: remove the column \"Password\\x9b\""},
      // /proc/self/environ: nothing of it is shown, the batch password least.
      {"PATH=/bin\0CORVANE_BATCH_PASSWORD=lilacfox\0"s, "line 1: a NUL byte: a binary file, not a device file"},
      {"address,account\n10.0.0.1,a\n\0"s, "line 3: a NUL byte: a binary file, not a device file"},
  };
  for (const auto& [text, message] : refused) {
    std::string error;
    EXPECT_FALSE(ParseDeviceFile(text, error)) << message;
    EXPECT_EQ(error, message);
  }
}

TEST(DeviceFile, FilesThatCannotBeReadOrWrittenSaySo) {
  test::TempDir dir;
  std::string error;
  EXPECT_FALSE(ReadDeviceFile(dir.File("none.csv"), error));
  EXPECT_EQ(error, dir.File("none.csv") + ": cannot be read (no such regular file, or no permission)");
  // On Linux a folder can be opened for reading and only the read itself fails, so a successful
  // open alone would not be enough to tell it from a file.
  EXPECT_FALSE(ReadDeviceFile(dir.Path(), error));  // a folder
  WriteAll(dir.File("bad.csv"), "address,account\n10.0.0.x,a\n");
  EXPECT_FALSE(ReadDeviceFile(dir.File("bad.csv"), error));
  // Parse errors come back with the path in front, so the message can be shown to the user as it
  // is.
  EXPECT_EQ(error, dir.File("bad.csv") + ": line 2: \"10.0.0.x\" is not an IPv4 address (four numbers 0 to 255)");
  // Missing parent folders are not created; the write fails and says so.
  EXPECT_FALSE(WriteDeviceFile(dir.File("no/such/folder.csv"), {}, error));
  EXPECT_EQ(error, dir.File("no/such/folder.csv") + ": cannot be written");
}

// An imported card is the very row the Add button makes (with an empty
// password, so that a batch uses its own credentials), plus the host name and
// MAC the file brings; the list's limit and duplicate rule hold.
TEST(DeviceFile, ImportedRowsAreAddButtonRowsUnderTheListsRules) {
  // `viaAdd` is the yardstick: its one row goes through the real AddDevice with an empty password,
  // and the imported row for the same card is compared with it below. Any message during that Add
  // fails the test.
  DeviceList viaAdd, list;
  AddDevice(
      viaAdd, [](const AccountInput&) { return std::optional<AccountInput>({{198, 18, 0, 12}, "admin", ""}); },
      [](const std::string&, const std::string&) { FAIL(); });
  list.AppendDiscovered("198.18.0.10");                    // a discovered text is not the padded one
  list.AppendEntered("010.000.000.001", "old", "secret");  // typed by hand
  const std::vector<DeviceFileEntry> entries = {
      {{198, 18, 0, 10}, "ops", "ups-1", "00:19:C6:12:00:0A", 2},
      {{10, 0, 0, 1}, "new", "", "", 3},  // held already
      {{198, 18, 0, 12}, "admin", "", "", 4},
      {{198, 18, 0, 10}, "twice", "", "", 5},  // the file names it twice
  };
  const ImportResult r = ImportDevices(list, entries);
  EXPECT_EQ(r.added, 2);
  EXPECT_EQ(r.duplicates, 2);
  EXPECT_FALSE(r.full);
  ASSERT_EQ(list.Count(), 4);
  // The password column shows stars even though the stored password is empty, so the displayed
  // text cannot tell whether a password exists; Password() has to be asked.
  const std::array<std::string, kColumns> imported = {"198.018.000.010", "ups-1", "ops", "********", "", "",
                                                      "00:19:C6:12:00:0A", "", ""};
  EXPECT_EQ(list.Entry(2).text, imported);
  EXPECT_EQ(list.Password(2), "");
  EXPECT_FALSE(list.IsChecked(2));
  EXPECT_EQ(list.Entry(3).text, viaAdd.Entry(0).text);
  EXPECT_EQ(list.Password(3), viaAdd.Password(0));
  EXPECT_EQ(list.Selected(), 3);
  EXPECT_EQ(list.Text(1, ColAccount), "old");  // the held row is left alone
  EXPECT_EQ(list.Password(1), "secret");

  DeviceList nearlyFull;
  // Leaves exactly one place free. Carrying into the third octet every 200 rows keeps the
  // addresses distinct: i = 200 gives 10.0.1.0.
  for (int i = 0; i < kMaxDevices - 1; ++i) nearlyFull.AppendDiscovered("10.0." + std::to_string(i / 200) + "." + std::to_string(i % 200));
  const ImportResult filled = ImportDevices(nearlyFull, entries);
  // The first entry takes the last place and the next new one finds the list full, which ends in
  // `full` being set while the row already added stays.
  EXPECT_EQ(filled.added, 1);
  EXPECT_TRUE(filled.full);
  EXPECT_EQ(nearlyFull.Count(), kMaxDevices);
}

TEST(DeviceFile, AListIsWrittenWithoutPasswordsLeavingOutRowsThatCouldNotBeReadBack) {
  DeviceList list;
  list.AppendEntered("010.000.000.001", "admin", "secret-pw");
  // AppendDiscovered returns the index of the new row, which SetText uses directly.
  list.SetText(list.AppendDiscovered("198.18.0.20"), ColHostName, "ups-a");
  list.AppendDiscovered("card-7");  // a reply whose address field is no address
  int skipped = 0;
  const auto entries = DeviceFileEntries(list, &skipped);
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(RowsLeftOut(skipped), "1 row was left out: its address is not an IPv4 address.");
  const std::string text = FormatDeviceFile(entries);
  // Both spellings, padded and plain, are written plain. The header has no password column, so
  // "secret-pw" has nowhere to go.
  EXPECT_EQ(text, "address,account,host name,mac\r\n10.0.0.1,admin,,\r\n198.18.0.20,,ups-a,\r\n");
}

// ---- The window's Import and Export -----------------------------------------

struct DeviceListMenuTest : ::testing::Test {
  // Members are destroyed in reverse order, so the dialog goes first, before the folder that holds
  // its settings and the host it was given. Keep `dlg` declared after both.
  test::Headless h;
  test::TempDir dir;
  std::unique_ptr<CCorvaneDlg> dlg;
  // Counted by the handler that Choose installs; a test that sets its own handler bypasses the
  // count.
  int fileDialogs = 0;

  // Callable again within a test: a new dialog then works with the same folder and host. The
  // adapter list is a fixed one, so the result does not hang on the machine's network. A failed
  // ASSERT leaves only this method, not the test that called it.
  void Open() {
    MainWindowOptions o;
    o.tftpPort = 0;
    o.settingsDirectory = dir.Path();
    o.adapters = [] { return std::vector<Adapter>{test::Ethernet("eth0", {{{198, 18, 0, 1}, 24}})}; };
    dlg = std::make_unique<CCorvaneDlg>(h.windows, o);
    ASSERT_TRUE(dlg->Create());
  }
  void SetUp() override { Open(); }
  // Fetched anew on each use, because the control belongs to the current dialog and a kept
  // reference would dangle after dlg.reset().
  HeadlessControl& List() { return static_cast<HeadlessView&>(*dlg->View()).Control(MainWindowIds::IDC_LIST); }
  // Feeds an encoded, tab-separated reply straight into the dialog's endpoint, with no network
  // involved. The last argument of Receive is the same for each call; the row's address comes from
  // the text, which is how "card-7" can become one. The MAC is built from the address so that a
  // row can be recognised later.
  void Discovered(const std::string& ip, const std::string& host) {
    const std::string enc = test::Encode("OmrikWebConfig\tDiscover\t" + ip + "\tMAC-" + ip + "\t1.2\tUPS\t" + host + "\t");
    dlg->Endpoint().Receive(enc.data(), enc.size(), 0xC6120014);
  }
  // The user picks this file in the next file dialog.
  void Choose(const std::string& path) {
    // One handler serves both opening and saving and stays in place until it is replaced. The path
    // is captured by value because callers pass temporaries such as dir.File("x.csv").
    h.windows.onOpenFile = h.windows.onSaveFile = [this, path](const std::string& filter) {
      ++fileDialogs;
      EXPECT_EQ(filter, kDeviceFileFilter);
      return std::optional<std::string>(path);
    };
  }
};

TEST_F(DeviceListMenuTest, TheBackgroundMenuOffersImportAndExportAfterAbout) {
  const std::vector<std::pair<int, std::string>> items = {{IDM_ABOUTBOX, "&About Corvane..."},
                                                          {IDM_IMPORT_DEVICES, "Import Device List..."},
                                                          {IDM_EXPORT_DEVICES, "Export Device List..."}};
  EXPECT_EQ(dlg->SystemMenuItems(), items);
}

// Exported from one window (no password in the file), imported into
// another as hand-added rows; imported again, every card is a duplicate.
TEST_F(DeviceListMenuTest, ExportThenImportCarriesTheCardsButNoPassword) {
  // Rows keep the order of arrival: the discovered card, the entered one, then "card-7", which has
  // no usable address and is the one row the export leaves out.
  Discovered("198.18.0.20", "ups, \"a\"");
  dlg->Devices().AppendEntered("010.000.000.001", "admin", "secret-pw");
  Discovered("card-7", "odd");
  const std::string file = dir.File("site.csv");
  Choose(file);
  dlg->OnCommand(IDM_EXPORT_DEVICES);
  EXPECT_EQ(ReadAll(file),
            "address,account,host name,mac\r\n198.18.0.20,,\"ups, \"\"a\"\"\",MAC-198.18.0.20\r\n10.0.0.1,admin,,\r\n");
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "1 row was left out: its address is not an IPv4 address.");
  EXPECT_EQ(h.windows.messages[0].title, "Warning");

  // The old dialog is destroyed before Open builds the next; assigning alone would construct the
  // second while the first still existed. The handler from Choose lives in the host, so the new
  // dialog imports the file just exported.
  dlg.reset();
  h.windows.messages.clear();
  Open();
  dlg->OnCommand(IDM_IMPORT_DEVICES);
  // An import that adds every card is silent.
  EXPECT_TRUE(h.windows.messages.empty());
  ASSERT_EQ(dlg->Devices().Count(), 2);
  EXPECT_EQ(List().RowCount(), 2);
  EXPECT_EQ(List().Cell(0, ColAddress), "198.018.000.020");
  EXPECT_EQ(List().Cell(0, ColHostName), "ups, \"a\"");
  EXPECT_EQ(List().Cell(0, ColMac), "MAC-198.18.0.20");
  EXPECT_EQ(List().Cell(1, ColAccount), "admin");
  EXPECT_EQ(List().Cell(1, ColPassword), "********");
  EXPECT_EQ(dlg->Devices().Password(1), "");

  dlg->OnCommand(IDM_IMPORT_DEVICES);
  EXPECT_EQ(dlg->Devices().Count(), 2);
  ASSERT_EQ(h.windows.messages.size(), 1u);  // once, not once per card
  EXPECT_EQ(h.windows.messages[0].text, "Found the same IP address in the Device List.");
  EXPECT_EQ(h.windows.messages[0].title, "Error");
  // One export and two imports.
  EXPECT_EQ(fileDialogs, 3);
}

TEST_F(DeviceListMenuTest, AMalformedFileAddsNothingAndAFullListTakesNoMore) {
  const std::string bad = dir.File("bad.csv"), three = dir.File("three.csv");
  WriteAll(bad, "address,account\n198.18.0.30,a\n198.18.0.31,a,extra\n");
  WriteAll(three, "address,account\n198.18.1.1,a\n198.18.1.2,a\n198.18.1.3,a\n");
  Choose(bad);
  dlg->OnCommand(IDM_IMPORT_DEVICES);
  EXPECT_EQ(dlg->Devices().Count(), 0);
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, bad + ": line 3: 3 fields where the header has 2");
  EXPECT_EQ(h.windows.messages[0].title, "Error");

  h.windows.messages.clear();
  // One place is left. The three cards to import lie in another subnet, so none can be a duplicate
  // and only the limit stops them.
  for (int i = 0; i < kMaxDevices - 1; ++i) Discovered("198.18.0." + std::to_string(i), "");
  Choose(three);
  dlg->OnCommand(IDM_IMPORT_DEVICES);
  EXPECT_EQ(dlg->Devices().Count(), kMaxDevices);
  EXPECT_EQ(List().RowCount(), kMaxDevices);
  // Two cards find no room, but the user is told once for the whole import.
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, "Too many Devices, you can't add any more.");
  EXPECT_EQ(h.windows.messages[0].title, "Warning");
  // Full from the start: told at once, as Add does, without a file dialog.
  fileDialogs = 0;
  dlg->OnCommand(IDM_IMPORT_DEVICES);
  EXPECT_EQ(fileDialogs, 0);
  // The earlier messages were not cleared, so two means one new warning.
  EXPECT_EQ(h.windows.messages.size(), 2u);
}

TEST_F(DeviceListMenuTest, ImportIsOffWhileAddIsAndACancelOrAFailedWriteChangesNothing) {
  Choose(dir.File("x.csv"));
  dlg->EnableCommands(false);
  EXPECT_FALSE(dlg->SystemMenuItemEnabled(IDM_IMPORT_DEVICES));
  EXPECT_TRUE(dlg->SystemMenuItemEnabled(IDM_EXPORT_DEVICES));
  // Sending the command directly, past the greyed menu item, must also do nothing: the handler
  // checks the state itself.
  dlg->OnCommand(IDM_IMPORT_DEVICES);
  EXPECT_EQ(fileDialogs, 0);
  dlg->EnableCommands(true);
  EXPECT_TRUE(dlg->SystemMenuItemEnabled(IDM_IMPORT_DEVICES));

  // Replaces only the save handler, with one that answers as a cancelled dialog does.
  h.windows.onSaveFile = [](const std::string&) { return std::nullopt; };
  dlg->OnCommand(IDM_EXPORT_DEVICES);
  EXPECT_FALSE(std::filesystem::exists(dir.File("x.csv")));
  Choose(dir.File("missing/x.csv"));
  dlg->OnCommand(IDM_EXPORT_DEVICES);
  // Exactly one message after two exports: the cancelled one stayed silent and only the failed
  // write spoke.
  ASSERT_EQ(h.windows.messages.size(), 1u);
  EXPECT_EQ(h.windows.messages[0].text, dir.File("missing/x.csv") + ": cannot be written");
}

}  // namespace
}  // namespace corvane
