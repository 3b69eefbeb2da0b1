// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/ConfigValues.h"
#include "fleet/BackupStore.h"

namespace corvane {
namespace {

// Gives each test a directory of its own under /tmp and removes it with everything in it
// afterwards, so tests neither see each other's files nor touch the user's real backups.
class BackupFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/corvane-backup-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so pattern has to be a writable array. The
    // directory is made with mode 0700.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }
  static std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int Mode(const std::string& path) {
    // Follows links. The mask keeps the sticky and set-id bits beside the permissions; -1 for a
    // path that cannot be examined equals no mode.
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
  }
  std::string root_;
};

TEST(BackupName, AddressAndUtcTime) {
  // 1714566896 is 2024-05-01 12:34:56 UTC. The local time zone of the machine running the test
  // must not show in the name.
  EXPECT_EQ(BackupFileName("198.18.0.10", 1714566896), "198.18.0.10_20240501T123456Z.json");
  EXPECT_EQ(BackupFileName("10.0.0.1", 0), "10.0.0.1_19700101T000000Z.json");
}

TEST(BackupName, DirectoryFromEnvironment) {
  const auto env = [](std::map<std::string, const char*> vars) {
    return [vars](const char* name) { return vars.count(name) ? vars.at(name) : nullptr; };
  };
  // With both variables set, XDG_STATE_HOME wins; HOME serves only as the fallback, with
  // .local/state added.
  EXPECT_EQ(BackupDirectory(env({{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}})), "/s/corvane/backups");
  EXPECT_EQ(BackupDirectory(env({{"HOME", "/h"}})), "/h/.local/state/corvane/backups");
  // A relative XDG_STATE_HOME is to be ignored.
  EXPECT_EQ(BackupDirectory(env({{"XDG_STATE_HOME", "state"}, {"HOME", "/h"}})), "/h/.local/state/corvane/backups");
  // A relative HOME gives no usable base either, and the empty result says so. WriteBackupIn turns
  // an empty directory into an error, as UnwritableIsAnError checks.
  EXPECT_EQ(BackupDirectory(env({{"HOME", "rel"}})), "");
}

TEST_F(BackupFiles, WrittenPrivateNeverReplacingAnother) {
  const std::string dir = root_ + "/a/b/backups";
  std::string error;
  // None of a, b and backups exists yet: the call has to make the whole chain, and the modes below
  // are checked at its top as well as at its end.
  const auto first = WriteBackupIn(dir, "198.18.0.10", "{}\n", 1714566896, error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ(*first, dir + "/198.18.0.10_20240501T123456Z.json");
  EXPECT_EQ(Mode(*first), 0600);
  EXPECT_EQ(Mode(dir), 0700);
  EXPECT_EQ(Mode(root_ + "/a"), 0700);
  // Same address and same second, so the same name: the second backup must step aside to "-2", and
  // the first must keep its content.
  const auto second = WriteBackupIn(dir, "198.18.0.10", "{\"x\":1}\n", 1714566896, error);
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(*second, dir + "/198.18.0.10_20240501T123456Z-2.json");
  std::ifstream in(*first);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}\n");
}

TEST_F(BackupFiles, UnwritableIsAnError) {
  // A plain file stands where the directory should be, which fails for root too.
  std::ofstream(root_ + "/file") << "x";
  std::string error;
  EXPECT_FALSE(WriteBackupIn(root_ + "/file", "10.0.0.1", "{}", 0, error));
  EXPECT_NE(error, "");
  error.clear();
  EXPECT_FALSE(WriteBackupIn("", "10.0.0.1", "{}", 0, error));
  EXPECT_NE(error.find("XDG_STATE_HOME"), std::string::npos);
  // Root is not held back by permission bits, so the read-only directory proves something only for
  // an ordinary user. Mode 0700 has to come back afterwards, or TearDown could not delete what is
  // inside.
  if (::geteuid() != 0) {
    ::chmod(root_.c_str(), 0500);
    EXPECT_FALSE(WriteBackupIn(root_ + "/sub", "10.0.0.1", "{}", 0, error));
    ::chmod(root_.c_str(), 0700);
  }
}

// A backup is written before a change; nobody else may swap or plant a file
// where it goes. Each case prepares "backups" (and maybe "elsewhere") under a
// private directory; a refused directory is named in the message, and
// nothing is written anywhere.
TEST_F(BackupFiles, OnlyTheUsersOwnPrivateDirectoryHoldsBackups) {
  // The table keeps name.c_str() and some setups capture name by reference, so it must outlive
  // cases.
  const std::string name = "198.18.0.10_20240501T123456Z.json";
  struct Case {
    const char* what;
    std::function<void(const std::string& dir, const std::string& elsewhere)> setup;
    const char* refusal;  // nullptr: written
    const char* written;  // the file name written
    // The default lets the other rows stop after four values.
    bool needsRoot = false;
  } cases[] = {
      {"missing: made private", [](const std::string&, const std::string&) {}, nullptr, name.c_str()},
      {"private", [](const std::string& d, const std::string&) { ::mkdir(d.c_str(), 0700); }, nullptr, name.c_str()},
      {"others may read it: no harm", [](const std::string& d, const std::string&) { ::mkdir(d.c_str(), 0755); ::chmod(d.c_str(), 0755); },
       nullptr, name.c_str()},
      {"group-writable", [](const std::string& d, const std::string&) { ::mkdir(d.c_str(), 0700); ::chmod(d.c_str(), 0770); },
       "may be written by others (mode 0770)", nullptr},
      {"writable by everyone", [](const std::string& d, const std::string&) { ::mkdir(d.c_str(), 0700); ::chmod(d.c_str(), 0703); },
       "may be written by others (mode 0703)", nullptr},
      {"sticky and writable by everyone, as /tmp",
       [](const std::string& d, const std::string&) { ::mkdir(d.c_str(), 0700); ::chmod(d.c_str(), 01777); },
       "may be written by others (mode 1777)", nullptr},
      {"a link to a directory others may write",
       [](const std::string& d, const std::string& e) {
         ::mkdir(e.c_str(), 0700);
         ::chmod(e.c_str(), 0777);
         ::symlink(e.c_str(), d.c_str());
       },
       "may be written by others (mode 0777)", nullptr},
      {"a link to a private directory of the user's",
       [](const std::string& d, const std::string& e) {
         ::mkdir(e.c_str(), 0700);
         ::symlink(e.c_str(), d.c_str());
       },
       nullptr, name.c_str()},
      {"a link planted at the backup's name is not followed",
       [&name](const std::string& d, const std::string& e) {
         ::mkdir(d.c_str(), 0700);
         // Here elsewhere is a regular file, not a directory; its text is compared after the call
         // to show that nothing was written through the link.
         std::ofstream(e) << "victim";
         ::symlink(e.c_str(), (d + "/" + name).c_str());
       },
       nullptr, "198.18.0.10_20240501T123456Z-2.json"},
      {"a dangling link planted at the backup's name is not followed",
       [&name](const std::string& d, const std::string& e) {
         ::mkdir(d.c_str(), 0700);
         ::symlink(e.c_str(), (d + "/" + name).c_str());
       },
       nullptr, "198.18.0.10_20240501T123456Z-2.json"},
      {"another user's",
       [](const std::string& d, const std::string&) {
         ::mkdir(d.c_str(), 0700);
         // Only root may give a directory away, hence needsRoot on this row. A failed ASSERT
         // leaves just this lambda, not the test.
         ASSERT_EQ(::chown(d.c_str(), 65534, 65534), 0);
       },
       "belongs to another user (uid 65534)", nullptr, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) continue;
    // Each case gets a numbered parent with mode 0700, so that a refusal can come only from what
    // setup did below it.
    const std::string top = root_ + "/" + std::to_string(++n);
    ASSERT_EQ(::mkdir(top.c_str(), 0700), 0);
    const std::string dir = top + "/backups", elsewhere = top + "/elsewhere";
    c.setup(dir, elsewhere);
    struct stat before{};
    // Recorded after setup and before the call, since some setups create elsewhere themselves. In
    // the dangling-link case it does not exist; a write that followed the link would create it and
    // change the answer of access.
    const bool regularBefore = ::lstat(elsewhere.c_str(), &before) == 0 && S_ISREG(before.st_mode);
    const bool existedBefore = ::access(elsewhere.c_str(), F_OK) == 0;
    const std::string victim = regularBefore ? ReadAll(elsewhere) : "";
    std::string error;
    const auto path = WriteBackupIn(dir, "198.18.0.10", "{}\n", 1714566896, error);
    if (c.refusal) {
      EXPECT_FALSE(path);
      // The space after dir makes sure the message names the directory itself and not a longer
      // path that starts the same way.
      EXPECT_NE(error.find("the backup directory " + dir + " "), std::string::npos) << error;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
      // find -L descends through a link, so a file put into the link's target is found too. test
      // -z exits with 0 when the list is empty.
      EXPECT_EQ(std::system(("test -z \"$(find -L '" + dir + "' -type f)\"").c_str()), 0) << "a file was written";
    } else {
      ASSERT_TRUE(path) << error;
      EXPECT_EQ(*path, dir + "/" + c.written);
      struct stat st{};
      // lstat looks at the entry itself: if the returned path were a link, stat would describe its
      // target and the check for a regular file would pass wrongly.
      ASSERT_EQ(::lstat(path->c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, 0600u);
      EXPECT_EQ(ReadAll(*path), "{}\n");
    }
    EXPECT_EQ(::access(elsewhere.c_str(), F_OK) == 0, existedBefore) << "a file was made elsewhere";
    if (regularBefore) {
      EXPECT_EQ(ReadAll(elsewhere), victim) << "the file elsewhere changed";
    }
  }
}

TEST(BackupContentTest, RoundTripOfAConfiguration) {
  DeviceConfig c;
  c.hostName = "caf\xe9";  // Latin-1 on the wire, UTF-8 in the file
  c.webPort = 8080;
  c.hasUserLimits = true;
  c.ipAddress = {198, 18, 0, 10};
  std::string error;
  const auto read = ReadBackup(ConfigurationJsonText(c), error);
  ASSERT_TRUE(read) << error;
  EXPECT_TRUE(read->hasUserLimits);
  EXPECT_FALSE(read->hasIPv6);
  // Pins the number of fields a backup holds when hasIPv6 is false, so a field that is dropped or
  // added does not go unnoticed.
  EXPECT_EQ(read->fields.size(), 28u);
  const std::map<std::string, std::string> f(read->fields.begin(), read->fields.end());
  // The single byte E9 becomes the two bytes C3 A9 in UTF-8.
  EXPECT_EQ(f.at("hostName"), "caf\xc3\xa9");
  EXPECT_EQ(f.at("webPort"), "8080");
  EXPECT_EQ(f.at("ipAddress"), "198.18.0.10");
  // BackupOf skips the JSON text, so equality shows that writing and reading back lose nothing.
  EXPECT_EQ(BackupOf(c).fields, read->fields);
}

// Each text has one thing wrong, so that its message can be told apart; why is a fragment that
// must occur somewhere in the error.
TEST(BackupContentTest, Refusals) {
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"not json", "not a configuration backup"},
      {"[1, 2]", "not a configuration backup"},
      {R"({"hostName": "x", "hasIPv6": true})", "lacks hasUserLimits"},
      {R"({"hostName": "x", "hasUserLimits": true, "hasIPv6": false, "colour": 1})", "unknown field \"colour\""},
      {R"({"webPort": "80", "hasUserLimits": true, "hasIPv6": false})", "webPort is not a whole number"},
      {R"({"webPort": 80.5, "hasUserLimits": true, "hasIPv6": false})", "webPort is not a whole number"},
      {R"({"hostName": 7, "hasUserLimits": true, "hasIPv6": false})", "hostName is not a text"},
      {R"({"hasUserLimits": 1, "hasIPv6": false})", "hasUserLimits is not true or false"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadBackup(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << ": " << error;
  }
}

// A restore asks for the fields that differ and runs them through the
// checks of "config set": each value that set refuses is refused with set's
// words; a value the card holds already, or a field of another shape, is
// not asked for.
TEST(BackupContentTest, RestoreTakesTheChecksOfConfigSet) {
  DeviceConfig card;
  card.hasUserLimits = true;
  card.hostName = "ups-1";
  // The backup made from this card holds 30 as well, so the zone is not asked for in the other
  // cases, although config set would refuse it.
  card.timeZone = 30;  // outside the dialog's list, as a card may report it
  card.userLimits = 3;
  const struct {
    const char* field;
    nlohmann::json value;  // as the backup holds it
    const char* refusal;   // what config set says of FIELD=VALUE; null: taken
  } cases[] = {
      {"systemContact", "\x1b]0;x\x07", "systemContact holds a control character"},
      {"systemContact", "a\tb", "systemContact holds a tab"},
      {"systemLocation", "\xe2\x82\xac", "systemLocation holds a character outside Latin-1"},
      {"hostName", "seventeen-chars-x", "hostName is longer than 16 characters"},
      {"timeZone", 28, "timeZone takes a zone of the list"},
      {"userLimits", 2, "userLimits takes admin, manager and readonly"},
      {"ipAddress", "198.18.0", "ipAddress is not an IPv4 address"},
      {"dhcpClient", 2, "dhcpClient takes enabled or disabled"},
      {"hostName", "caf\xc3\xa9", nullptr},
      {"timeZone", 9, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value.dump());
    // Starts as an exact copy of the card's configuration, so the field set next is the one
    // difference that applies to it.
    nlohmann::json saved = nlohmann::json::parse(ConfigurationJsonText(card));
    saved[c.field] = c.value;
    saved["ipv6Address"] = "FE80::1";  // the card has no IPv6 block
    std::string error;
    const auto backup = ReadBackup(saved.dump(), error);
    ASSERT_TRUE(backup) << error;
    const auto given = RestoreAssignments(*backup, card);
    // Texts go into the assignment bare, since dump would put quotes around them; numbers are
    // dumped, so 28 becomes "timeZone=28".
    const std::string value = c.value.is_string() ? c.value.get<std::string>() : c.value.dump();
    // Exactly one assignment: the unchanged fields and ipv6Address must both be left out. A value
    // that config set will refuse is still passed on here; the refusal comes from
    // ParseAssignments.
    ASSERT_EQ(given, std::vector<std::string>{std::string(c.field) + "=" + value});
    const bool taken = cli::ParseAssignments(given, error).has_value();
    EXPECT_EQ(taken, c.refusal == nullptr) << error;
    if (c.refusal) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
  }
}

// Deeper nesting than a backup's one object is refused before the JSON is
// parsed; what a backup may hold is read as before.
TEST(BackupContentTest, DeepNestingIsRefusedBeforeItIsParsed) {
  const std::string deep = "is nested deeper than 32 levels of arrays and objects: not a configuration backup";
  const std::string fields = R"("hasUserLimits": true, "hasIPv6": false)";
  // The outer object counts as one level. With 31 brackets inside it the depth is 32, just
  // allowed, and the text goes on to the check of hostName's type; with 40 it is 41 and refused
  // for its depth.
  const struct {
    std::string text;
    std::string why;
  } cases[] = {
      {std::string(1 << 16, '['), deep},
      {"{\"hostName\": " + std::string(40, '[') + std::string(40, ']') + ", " + fields + "}", deep},
      {"{\"hostName\": " + std::string(31, '[') + std::string(31, ']') + ", " + fields + "}", "hostName is not a text"},
      {"{\"hostName\": \"" + std::string(40, '{') + "\", " + fields + "}", ""},  // brackets in a text
  };
  for (const auto& c : cases) {
    std::string error;
    const auto read = ReadBackup(c.text, error);
    // Messages show 60 characters at most, because the first text is 65536 brackets long.
    EXPECT_EQ(read.has_value(), c.why.empty()) << c.text.substr(0, 60);
    // Compares only the start of the message. An empty why compares nothing, so that case rests on
    // the check above.
    EXPECT_EQ(error.substr(0, c.why.size()), c.why) << c.text.substr(0, 60);
  }
}

}  // namespace
}  // namespace corvane
