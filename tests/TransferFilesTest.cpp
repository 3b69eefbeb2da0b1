// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "TestSupport.h"
#include "app/TransferFiles.h"
#include "platform/Files.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// The same number is used as the group id, both in Give and in SaveAsUser.
constexpr uid_t kUser = 65534;  // nobody: when the tests run as root, saves run as this user

// Binary mode keeps each CR LF as it stands, so the tests compare exact bytes. A file that can't
// be opened reads as "", which fails a comparison with real content instead of throwing.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so the
// bytes are written before the next step looks at them. When the tests run as root the new file is
// root's until Give hands it over.
void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

bool Root() { return ::geteuid() == 0; }

// Files made by the fixture belong to the user who saves.
void Give(const std::string& path) {
  // lchown changes a link itself, not its target, so it also works on the dangling link below,
  // where chown would fail. Without root the files already belong to the user who saves.
  if (Root()) {
    ASSERT_EQ(::lchown(path.c_str(), kUser, kUser), 0) << path;
  }
}

// lstat doesn't follow links, which the S_ISLNK checks rely on.
struct stat Stat(const std::string& path) {
  // Zeroed, so that a missing path yields mode 0 and fails each file type check.
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Lists links by their own name, dangling ones included, in an order that doesn't depend on the
// directory's.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

// Runs the save as an unprivileged user, so that the permissions of
// directories and files hold as they do for a user (root passes them all).
void SaveAsUser(const std::string& dir, const TransferFiles& files) {
  if (!Root()) {
    // A fixed umask makes a new file's mode predictable: 0666 less 022 is 0644. It belongs to the
    // whole process, so it is put back for the tests that follow.
    const mode_t old = ::umask(022);
    SaveTransferFiles(dir, files);
    ::umask(old);
    return;
  }
  // Giving up root in all three user ids can't be undone, so a child does it and the parent stays
  // root for the checks and the cleanup.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::umask(022);
    // Groups go first: once the user id has changed, the process may no longer change them. Root's
    // supplementary groups are dropped too, or they could still grant access that a plain user
    // lacks.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 || ::setresuid(kUser, kUser, kUser) != 0)
      ::_exit(2);
    SaveTransferFiles(dir, files);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WIFEXITED comes first because the exit status means something only after a normal exit; a
  // child killed by a signal fails here as well.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save as user " << kUser << " failed";
}

TEST(TransferFiles, ParsesShortFilesAndBothLineEnds) {
  struct Case {
    std::string content;
    TransferFiles expected;
  } cases[] = {
      {"/fw/a.bin\r\na.bin\r\n", {"/fw/a.bin", "a.bin", "", ""}},
      {"p\nn\r\nc\ncn", {"p", "n", "c", "cn"}},            // mixed ends, last line without one
      {"p\r\nn\r\n\r\n\r\nextra\r\n", {"p", "n", "", ""}},  // lines after the fourth ignored
      {"", {"", "", "", ""}},
      {"only", {"only", "", "", ""}},
  };
  for (const auto& c : cases) {
    // Filled with "x" so that a field the parser leaves untouched shows up: a line that is absent
    // must give "", not the old value.
    TransferFiles f{"x", "x", "x", "x"};
    ParseTransferFiles(c.content, f);
    EXPECT_EQ(f.firmwarePath, c.expected.firmwarePath);
    EXPECT_EQ(f.firmwareName, c.expected.firmwareName);
    EXPECT_EQ(f.configPath, c.expected.configPath);
    EXPECT_EQ(f.configName, c.expected.configName);
  }
}

TEST(TransferFiles, SavesFourCrLfLinesAndReadsThemBack) {
  test::TempDir dir;
  // 314 characters with one component of 300, more than common file systems allow in a name. The
  // path needn't exist, since the save only records its text.
  const std::string longPath = "/" + std::string(300, 'd') + "/firmware.bin";  // kept whole
  const TransferFiles saved{longPath, "firmware.bin", "", ""};
  SaveTransferFiles(dir.Path(), saved);
  // Empty fields still get their line, so the position of a line tells which field it is.
  EXPECT_EQ(ReadAll(dir.File("Corvane.ini")), longPath + "\r\nfirmware.bin\r\n\r\n\r\n");
  TransferFiles loaded{"x", "x", "x", "x"};
  ASSERT_TRUE(LoadTransferFiles(dir.Path(), loaded));
  EXPECT_EQ(loaded.firmwarePath, longPath);
  EXPECT_EQ(loaded.firmwareName, "firmware.bin");
  EXPECT_EQ(loaded.configPath, "");
}

TEST(TransferFiles, MissingOrUnwritableFilesLeaveEmptyFieldsAndNoTrace) {
  test::TempDir dir;
  TransferFiles f{"x", "x", "x", "x"};
  EXPECT_FALSE(LoadTransferFiles(dir.Path(), f));
  EXPECT_EQ(f.firmwarePath, "");
  // Nothing to compare: the call just has to return without throwing.
  SaveTransferFiles(dir.Path() + "/no/such/dir", TransferFiles{"a", "b", "c", "d"});  // silently skipped
  WriteAll(dir.File("Corvane.ini"), "keep\r\n");
  SaveTransferFiles(dir.File("Corvane.ini"), TransferFiles{"a", "b", "c", "d"});  // a file is no directory
  EXPECT_EQ(ReadAll(dir.File("Corvane.ini")), "keep\r\n");
}

// Only a regular file is read, and no more of it than four paths can fill:
// a link to /dev/zero or a FIFO must neither exhaust memory nor hang the start.
TEST(TransferFiles, LoadsOnlyRegularFilesAndOnlyWhatFourPathsCanHold) {
  test::TempDir dir;
  const std::string four = "/fw/a.bin\r\na.bin\r\n/cfg/snmp.ini\r\nsnmp.ini\r\n";
  struct Case {
    const char* name;
    // Creates whatever stands at the path of Corvane.ini for this case.
    std::function<void(const std::string& ini)> make;
    bool loads;
    // For a case that doesn't load this is four empty strings: a failed load clears the "x" values
    // too.
    TransferFiles expected;
  } cases[] = {
      {"regular file", [&](auto& ini) { WriteAll(ini, four); }, true, {"/fw/a.bin", "a.bin", "/cfg/snmp.ini", "snmp.ini"}},
      {"link to a regular file",
       [&](auto& ini) {
         WriteAll(dir.File("real.ini"), four);
         fs::create_symlink(dir.File("real.ini"), ini);
       },
       true,
       {"/fw/a.bin", "a.bin", "/cfg/snmp.ini", "snmp.ini"}},
      {"four lines then a mebibyte", [&](auto& ini) { WriteAll(ini, four + std::string(1 << 20, 'j')); }, true,
       {"/fw/a.bin", "a.bin", "/cfg/snmp.ini", "snmp.ini"}},
      {"link to /dev/zero", [](auto& ini) { fs::create_symlink("/dev/zero", ini); }, false, {}},
      {"FIFO", [](auto& ini) { ASSERT_EQ(::mkfifo(ini.c_str(), 0600), 0); }, false, {}},
      {"directory", [](auto& ini) { fs::create_directory(ini); }, false, {}},
  };
  ::alarm(60);  // a regression that blocks on the FIFO ends the run instead of hanging it
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ini = dir.File("Corvane.ini");
    c.make(ini);
    TransferFiles f{"x", "x", "x", "x"};
    EXPECT_EQ(LoadTransferFiles(dir.Path(), f), c.loads);
    EXPECT_EQ(f.firmwarePath, c.expected.firmwarePath);
    EXPECT_EQ(f.firmwareName, c.expected.firmwareName);
    EXPECT_EQ(f.configPath, c.expected.configPath);
    EXPECT_EQ(f.configName, c.expected.configName);
    // Each case reuses the same path. remove_all deletes a link and not what it points to, so
    // /dev/zero is left alone even when the tests run as root.
    fs::remove_all(ini);
  }
  ::alarm(0);

  WriteAll(dir.File("Corvane.ini"), std::string(1 << 20, 'p'));  // one endless line
  TransferFiles f;
  ASSERT_TRUE(LoadTransferFiles(dir.Path(), f));
  // With no line end in 1048576 bytes, all that was read lands in the first field, so its length
  // shows where reading stopped.
  EXPECT_EQ(f.firmwarePath.size(), kSettingsFileMaxBytes);
}

// Each case prepares a start directory ("start") and another one ("elsewhere"),
// saves the same record as a user would, and checks what the files became.
// Besides its own checks, no case may leave anything behind (a temporary).
TEST(TransferFiles, SavesSafelyBesideTheRealFileKeepingItsModeOwnerAndLinks) {
  const TransferFiles record{"/fw/new.bin", "new.bin", "", ""};
  const std::string saved = "/fw/new.bin\r\nnew.bin\r\n\r\n\r\n";
  const std::string old = "/fw/old.bin\r\nold.bin\r\n\r\n\r\n";
  struct Fixture {
    std::string start, elsewhere, ini;
    // Set only by the case that expects a rewrite in place.
    ino_t inode = 0;
  };
  struct Case {
    const char* name;
    // Runs before the directories are listed, so what it creates counts as already there.
    std::function<void(Fixture&)> setup;
    std::function<void(Fixture&)> check;
    TransferFiles record;
    bool needsRoot = false;
  } cases[] = {
      {"a new file gets the mode the umask gives", [](Fixture&) {},
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.ini), saved);
         EXPECT_TRUE(S_ISREG(Stat(x.ini).st_mode));
         EXPECT_EQ(Stat(x.ini).st_mode & 07777, 0644u);
       },
       record},
      {"an existing file keeps its mode",
       [&](Fixture& x) {
         WriteAll(x.ini, old);
         // Left as root's, a file of mode 0600 would be closed to the user who saves.
         Give(x.ini);
         ::chmod(x.ini.c_str(), 0600);
       },
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.ini), saved);
         // Differs from the 0644 of a new file, so a replacement made with the default mode would
         // be noticed.
         EXPECT_EQ(Stat(x.ini).st_mode & 07777, 0600u);
       },
       record},
      {"a symlinked file is updated at its target and the link kept",
       [&](Fixture& x) {
         WriteAll(x.elsewhere + "/real.ini", old);
         Give(x.elsewhere + "/real.ini");
         ::chmod((x.elsewhere + "/real.ini").c_str(), 0640);
         // The target is relative to the link's own directory, not to the one the process runs in.
         fs::create_symlink("../elsewhere/real.ini", x.ini);
         Give(x.ini);
       },
       [&](Fixture& x) {
         EXPECT_TRUE(S_ISLNK(Stat(x.ini).st_mode));
         std::error_code ec;
         // The error code overload doesn't throw if the link has become a plain file; the
         // comparison then fails on an empty path.
         EXPECT_EQ(fs::read_symlink(x.ini, ec), "../elsewhere/real.ini");
         EXPECT_EQ(ReadAll(x.elsewhere + "/real.ini"), saved);
         EXPECT_EQ(Stat(x.elsewhere + "/real.ini").st_mode & 07777, 0640u);
       },
       record},
      {"a planted temporary name is not followed",
       [&](Fixture& x) {
         WriteAll(x.ini, old);
         Give(x.ini);
         WriteAll(x.elsewhere + "/victim", "victim");
         // The victim is the user's own, so permissions wouldn't stop a save that wrote through
         // the link.
         Give(x.elsewhere + "/victim");
         fs::create_symlink(x.elsewhere + "/victim", x.ini + ".tmp");
         Give(x.ini + ".tmp");
       },
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.elsewhere + "/victim"), "victim");
         EXPECT_TRUE(S_ISLNK(Stat(x.ini + ".tmp").st_mode));
         EXPECT_EQ(ReadAll(x.ini), saved);
       },
       record},
      {"a dangling link is left alone",
       [&](Fixture& x) {
         fs::create_symlink("../elsewhere/missing", x.ini);
         Give(x.ini);
       },
       [&](Fixture& x) {
         EXPECT_TRUE(S_ISLNK(Stat(x.ini).st_mode));
         EXPECT_FALSE(fs::exists(x.elsewhere + "/missing"));
       },
       record},
      {"a writable file in a read-only directory is rewritten in place",
       [&](Fixture& x) {
         // old and saved are both 26 bytes long, so only a longer file shows whether the rest is
         // cut off.
         WriteAll(x.ini, old + "a longer tail that must go\r\n");
         Give(x.ini);
         ::chmod(x.ini.c_str(), 0666);
         x.inode = Stat(x.ini).st_ino;
         ::chmod(x.start.c_str(), 0555);
       },
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.ini), saved);
         // A file renamed into place would have another inode.
         EXPECT_EQ(Stat(x.ini).st_ino, x.inode);
         EXPECT_EQ(Stat(x.ini).st_mode & 07777, 0666u);
       },
       record},
      {"a read-only file in a read-only directory stays",
       [&](Fixture& x) {
         WriteAll(x.ini, old);
         Give(x.ini);
         ::chmod(x.ini.c_str(), 0444);
         ::chmod(x.start.c_str(), 0555);
       },
       [&](Fixture& x) { EXPECT_EQ(ReadAll(x.ini), old); }, record},
      {"a read-only file in a writable directory stays",
       [&](Fixture& x) {
         // The directory would allow a rename over the file, so here only the file's own mode
         // speaks against the save.
         WriteAll(x.ini, old);
         Give(x.ini);
         ::chmod(x.ini.c_str(), 0444);
       },
       [&](Fixture& x) { EXPECT_EQ(ReadAll(x.ini), old); }, record},
      {"a hard-linked file stays one file",
       [&](Fixture& x) {
         WriteAll(x.ini, old);
         Give(x.ini);
         fs::create_hard_link(x.ini, x.elsewhere + "/other.ini");
       },
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.ini), saved);
         EXPECT_EQ(ReadAll(x.elsewhere + "/other.ini"), saved);
         // Replacing by rename would leave the old text in other.ini and a count of 1.
         EXPECT_EQ(Stat(x.ini).st_nlink, 2u);
       },
       record},
      {"a file owned by another user keeps its owner",
       [&](Fixture& x) {
         WriteAll(x.ini, old);  // root's
         ::chmod(x.ini.c_str(), 0666);
       },
       [&](Fixture& x) {
         EXPECT_EQ(ReadAll(x.ini), saved);
         EXPECT_EQ(Stat(x.ini).st_uid, 0u);
       },
       record, true},
      {"a FIFO is not replaced", [](Fixture& x) { ASSERT_EQ(::mkfifo(x.ini.c_str(), 0666), 0); Give(x.ini); },
       [](Fixture& x) { EXPECT_TRUE(S_ISFIFO(Stat(x.ini).st_mode)); }, record},
      {"a path with a line break is not written",
       [&](Fixture& x) {
         // Written as it is, this record would read back shifted: "/fw/a", "b.bin", "a", "b.bin"
         // as the four fields.
         WriteAll(x.ini, old);
         Give(x.ini);
       },
       [&](Fixture& x) { EXPECT_EQ(ReadAll(x.ini), old); }, TransferFiles{"/fw/a\nb.bin", "a\nb.bin", "", ""}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !Root()) continue;
    test::TempDir top;
    Fixture x{top.File("start"), top.File("elsewhere"), top.File("start/Corvane.ini")};
    ::chmod(top.Path().c_str(), 0755);
    for (const auto& d : {x.start, x.elsewhere}) {
      fs::create_directory(d);
      Give(d);
    }
    c.setup(x);
    const auto startBefore = Entries(x.start), elsewhereBefore = Entries(x.elsewhere);
    SaveAsUser(x.start, c.record);
    ::chmod(x.start.c_str(), 0755);
    c.check(x);
    auto startAfter = Entries(x.start);
    // A first save may add Corvane.ini; if it was there before, it must still be there.
    if (!startBefore.count("Corvane.ini")) startAfter.erase("Corvane.ini");
    EXPECT_EQ(startAfter, startBefore);
    EXPECT_EQ(Entries(x.elsewhere), elsewhereBefore);
  }
}

TEST(TransferFiles, PathsWithLineBreaksDoNotFit) {
  EXPECT_TRUE(PathFitsSettingsFile("/home/ops/fw/UPS 2.0 (final).bin"));
  EXPECT_FALSE(PathFitsSettingsFile("/home/ops/fw\n/a.bin"));
  // A CR counts even at the very end, where it would run into the line's own CR LF.
  EXPECT_FALSE(PathFitsSettingsFile("/home/ops/fw/a.bin\r"));
}

// A deleted start directory is unknown: nothing is read, and nothing is
// written anywhere else (it used to become /Corvane.ini).
TEST(TransferFiles, AnUnknownStartDirectoryIsNeitherReadNorWritten) {
  test::TempDir top;
  const std::string gone = top.File("gone");
  fs::create_directory(gone);
  // Remembered so that a file that was there before is neither reported nor deleted.
  const bool rootHadOne = fs::exists("/Corvane.ini");
  // The current directory belongs to the process, so only a child loses it.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Entered first, then removed, which leaves the child in a directory without a path. Exit
    // status 2 means this preparation failed, 1 that something was loaded or a settings path was
    // given.
    if (::chdir(gone.c_str()) != 0 || ::rmdir(gone.c_str()) != 0) ::_exit(2);
    const std::string start = CurrentDirectory();
    SaveTransferFiles(start, TransferFiles{"/fw/a.bin", "a.bin", "", ""});
    TransferFiles f;
    ::_exit(LoadTransferFiles(start, f) || !SettingsFilePath(start).empty() ? 1 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (!rootHadOne && fs::exists("/Corvane.ini")) {
    ADD_FAILURE() << "saved to /Corvane.ini";
    fs::remove("/Corvane.ini");
  }
}

}  // namespace
}  // namespace corvane
