// SPDX-License-Identifier: GPL-3.0-or-later
// Files written by the command line: reports and device files given a bare
// name, and files written into a directory that other users may change.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "fleet/Report.h"
#include "devices/DeviceFile.h"
#include "platform/Files.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUser = 65534;  // nobody: when the tests run as root, writes run as this user

bool Root() { return ::geteuid() == 0; }

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Made by the test, but the writer's (nobody's when the tests run as root).
void Give(const std::string& path) {
  if (Root()) {
    ASSERT_EQ(::lchown(path.c_str(), kUser, kUser), 0) << path;
  }
}

// Runs write as an unprivileged user when the tests run as root, so that
// ownership and permissions hold as they do for a user; its answer.
bool AsUser(const std::function<bool()>& write) {
  if (!Root()) return write();
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::umask(022);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0)
      ::_exit(2);
    ::_exit(write() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 2) << "the write as user " << kUser << " did not run";
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

CardReport OneCard() {
  CardReport c;
  c.address = {198, 18, 0, 10};
  c.account = "admin";
  c.outcome = CardOutcome::Done;
  return c;
}

// The manual page's own examples, "--save site.csv" and "--report run.json":
// a bare name is a file in the current directory, new or replaced, and no
// temporary is left beside it.
TEST(Files, ABareNameIsWrittenInTheCurrentDirectory) {
  test::TempDir dir;
  const std::string start = CurrentDirectory();
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  fs::create_directory(dir.File("sub"));
  const std::vector<CardReport> cards = {OneCard()};
  const std::vector<DeviceFileEntry> entries = {{{198, 18, 0, 10}, "admin", "ups-1", "", 0}};
  const struct {
    const char* name;
    std::function<bool(const std::string&)> write;
    std::string want;
  } writers[] = {
      {"run.json", [&](const std::string& p) { std::string e; return WriteReport(p, cards, e); },
       FormatReport(cards, ReportFormat::Json)},
      {"run.csv", [&](const std::string& p) { std::string e; return WriteReport(p, cards, e); },
       FormatReport(cards, ReportFormat::Csv)},
      {"site.csv", [&](const std::string& p) { std::string e; return WriteDeviceFile(p, entries, e); },
       FormatDeviceFile(entries)},
      {"Corvane.ini", [](const std::string& p) { return SaveFileSafely(p, "a\r\n"); }, "a\r\n"},
      {"./dot.csv", [&](const std::string& p) { std::string e; return WriteDeviceFile(p, entries, e); },
       FormatDeviceFile(entries)},
      {"sub/site.csv", [&](const std::string& p) { std::string e; return WriteDeviceFile(p, entries, e); },
       FormatDeviceFile(entries)},
  };
  for (const auto& w : writers) {
    for (const bool exists : {false, true}) {
      SCOPED_TRACE(std::string(w.name) + (exists ? ", replacing a file" : ", a new file"));
      if (exists) WriteAll(w.name, "old");
      const auto before = Entries(".");
      EXPECT_TRUE(w.write(w.name));
      EXPECT_EQ(ReadAll(dir.File(w.name)), w.want);
      auto after = Entries(".");
      after.erase(fs::path(w.name).filename());
      auto without = before;
      without.erase(fs::path(w.name).filename());
      EXPECT_EQ(after, without) << "something besides the file was left";
      fs::remove(w.name);
    }
  }
  EXPECT_FALSE(SaveFileSafely("sub/", "x"));
  ASSERT_EQ(::chdir(start.c_str()), 0);
}

// A report or device file written into a directory that others may change
// (a sticky directory writable by everyone, as /tmp, or one its group may
// write) follows no link planted there, replaces no other user's file and
// writes no file that has other names; in the writer's own directory a link
// is followed and a file with other names rewritten in place, as before.
TEST(Files, InADirectoryOthersMayChangeNothingPlantedIsFollowed) {
  const std::string content = "new\n";
  struct Fixture {
    std::string dir, file, elsewhere, victim;
  };
  struct Case {
    const char* what;
    mode_t mode;  // of the directory written into
    std::function<void(Fixture&)> setup;
    const char* refusal;  // nullptr: written
    std::function<void(Fixture&)> check;
    bool needsRoot = false;
  } cases[] = {
      {"sticky /tmp: a planted link", 01777,
       [](Fixture& x) { ASSERT_EQ(::symlink(x.victim.c_str(), x.file.c_str()), 0); },
       "a link in a directory that others may change is not followed",
       [](Fixture& x) {
         EXPECT_TRUE(fs::is_symlink(x.file));
         EXPECT_EQ(ReadAll(x.victim), "victim");
       }},
      {"group-writable: a planted link", 0770,
       [](Fixture& x) { ASSERT_EQ(::symlink(x.victim.c_str(), x.file.c_str()), 0); },
       "a link in a directory that others may change is not followed",
       [](Fixture& x) { EXPECT_EQ(ReadAll(x.victim), "victim"); }},
      {"sticky /tmp: a dangling link", 01777,
       [](Fixture& x) { ASSERT_EQ(::symlink((x.elsewhere + "/none").c_str(), x.file.c_str()), 0); },
       "a link in a directory that others may change is not followed",
       [](Fixture& x) { EXPECT_FALSE(fs::exists(x.elsewhere + "/none")); }},
      {"sticky /tmp: a hard link to the writer's file", 01777,
       [](Fixture& x) { fs::create_hard_link(x.victim, x.file); },
       "a file with other names in a directory that others may change",
       [](Fixture& x) { EXPECT_EQ(ReadAll(x.victim), "victim"); }},
      {"sticky /tmp: another user's file, writable by all", 01777,
       [](Fixture& x) {
         WriteAll(x.file, "theirs");  // root's
         ::chmod(x.file.c_str(), 0666);
       },
       "another user's file in a directory that others may write",
       [](Fixture& x) {
         EXPECT_EQ(ReadAll(x.file), "theirs");
         struct stat st {};
         ::lstat(x.file.c_str(), &st);
         EXPECT_EQ(st.st_uid, 0u);
       },
       true},
      {"sticky /tmp: the writer's own file", 01777,
       [](Fixture& x) {
         WriteAll(x.file, "mine");
         Give(x.file);
       },
       nullptr, [&](Fixture& x) { EXPECT_EQ(ReadAll(x.file), content); }},
      {"sticky /tmp: a new file", 01777, [](Fixture&) {}, nullptr,
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.file), content);
         struct stat st {};
         ::lstat(x.file.c_str(), &st);
         EXPECT_EQ(st.st_uid, ::geteuid() == 0 ? kUser : ::geteuid());
       }},
      {"own directory: a link is followed", 0755,
       [](Fixture& x) {
         ASSERT_EQ(::symlink(x.victim.c_str(), x.file.c_str()), 0);
         Give(x.file);
       },
       nullptr,
       [&](Fixture& x) {
         EXPECT_TRUE(fs::is_symlink(x.file));
         EXPECT_EQ(ReadAll(x.victim), content);
       }},
      {"own directory: a hard link is rewritten in place", 0755,
       [](Fixture& x) { fs::create_hard_link(x.victim, x.file); }, nullptr,
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.victim), content);
         EXPECT_EQ(fs::hard_link_count(x.file), 2u);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !Root()) continue;
    test::TempDir top;
    ::chmod(top.Path().c_str(), 0755);
    Fixture x{top.File("shared"), top.File("shared/run.json"), top.File("elsewhere"), top.File("elsewhere/victim")};
    for (const auto& d : {x.dir, x.elsewhere}) {
      fs::create_directory(d);
      Give(d);
    }
    // Others' directories are not the writer's (when the tests run as root).
    if (c.mode != 0755 && Root()) {
      ASSERT_EQ(::chown(x.dir.c_str(), 0, kUser), 0);
    }
    ASSERT_EQ(::chmod(x.dir.c_str(), c.mode), 0);
    WriteAll(x.victim, "victim");
    Give(x.victim);
    c.setup(x);
    const auto before = Entries(x.dir);
    EXPECT_TRUE(AsUser([&] {
      std::string why;
      const bool ok = SaveFileSafely(x.file, content, why);
      return c.refusal ? !ok && why == c.refusal : ok;
    })) << (c.refusal ? "not refused, or refused for another reason" : "not written");
    c.check(x);
    auto after = Entries(x.dir);
    after.insert("run.json");
    auto want = before;
    want.insert("run.json");
    EXPECT_EQ(after, want) << "a temporary was left";
  }

  // The report's message says why.
  test::TempDir top;
  const std::string dir = top.File("shared");
  fs::create_directory(dir);
  ::chmod(dir.c_str(), 01777);
  ASSERT_EQ(::symlink(top.File("victim").c_str(), (dir + "/run.json").c_str()), 0);
  std::string error;
  EXPECT_FALSE(WriteReport(dir + "/run.json", {OneCard()}, error));
  EXPECT_EQ(error, dir + "/run.json: cannot be written (a link in a directory that others may change is not followed)");
  EXPECT_FALSE(fs::exists(top.File("victim")));
}

}  // namespace
}  // namespace corvane
