#include "app/TransferFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace corvane {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  bool Close() {
    const int r = ::close(fd_);
    fd_ = -1;
    return r == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(std::size_t(n));
  }
  return true;
}

std::string DirName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// umask can only be read by changing it; /proc tells it without a change.
mode_t NewFileMode() {
  mode_t mask = 022;
  bool known = false;
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned value = 0;
    while (std::fgets(line, sizeof line, f))
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = mode_t(value);
        known = true;
        break;
      }
    std::fclose(f);
  }
  if (!known) {
    mask = ::umask(022);
    ::umask(mask);
  }
  return 0666 & ~mask;
}

void SyncDirectory(const std::string& dir) {
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.Get() >= 0) ::fsync(d.Get());
}

enum class Replaced { Done, Failed, DirectoryClosed };

// A unique temporary beside the target (never a followed, planted name), with
// the target's mode and owner, synced, then renamed over it.
Replaced ReplaceByRename(const std::string& target, const struct stat* existing, std::string_view content) {
  std::string temp = DirName(target) + "/." + LastComponent(target) + ".XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.Get() < 0) return Replaced::DirectoryClosed;
  const auto drop = [&temp](Replaced r) {
    ::unlink(temp.c_str());
    return r;
  };
  if (existing) {
    struct stat mine {};
    if (::fstat(fd.Get(), &mine) != 0) return drop(Replaced::Failed);
    // A file we could not give its owner back is rewritten where it is.
    if ((mine.st_uid != existing->st_uid || mine.st_gid != existing->st_gid) &&
        ::fchown(fd.Get(), existing->st_uid, existing->st_gid) != 0)
      return drop(Replaced::DirectoryClosed);
  }
  const mode_t mode = existing ? mode_t(existing->st_mode & 07777) : NewFileMode();
  if (::fchmod(fd.Get(), mode) != 0 || !WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0 || !fd.Close())
    return drop(Replaced::Failed);
  if (::rename(temp.c_str(), target.c_str()) != 0) return drop(Replaced::Failed);
  SyncDirectory(DirName(target));
  return Replaced::Done;
}

void RewriteInPlace(const std::string& target, const struct stat& existing, std::string_view content) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(now, existing)) return;
  if (!WriteAll(fd.Get(), content) || ::ftruncate(fd.Get(), off_t(content.size())) != 0) return;
  ::fsync(fd.Get());
}

}  // namespace

bool PathFitsSettingsFile(const std::string& path) { return path.find_first_of("\r\n") == std::string::npos; }

std::string SettingsFilePath(const std::string& settingsDirectory) {
  // Anything but an absolute path is an unknown directory: "" + "/Corvane.ini" would be the root's.
  if (settingsDirectory.empty() || settingsDirectory.front() != '/') return std::string();
  if (settingsDirectory.back() == '/') return settingsDirectory + kSettingsFileName;
  return settingsDirectory + "/" + kSettingsFileName;
}

void ParseTransferFiles(std::string_view content, TransferFiles& files) {
  files = TransferFiles{};
  std::string* fields[] = {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName};
  for (std::string* field : fields) {
    if (content.empty()) return;  // no line left: this field and the later ones stay empty
    const auto lf = content.find('\n');
    std::string_view line = content.substr(0, lf);
    content = lf == std::string_view::npos ? std::string_view() : content.substr(lf + 1);
    if (!line.empty() && line.back() == '\r' && lf != std::string_view::npos) line.remove_suffix(1);
    *field = std::string(line);
  }
}

bool LoadTransferFiles(const std::string& settingsDirectory, TransferFiles& files) {
  files = TransferFiles{};
  const std::string path = SettingsFilePath(settingsDirectory);
  if (path.empty()) return false;
  // Non-blocking, so that a FIFO cannot hold the start; then only a regular file is read.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string content(kSettingsFileMaxBytes, '\0');
  std::size_t have = 0;
  while (have < content.size()) {
    const ssize_t n = ::read(fd.Get(), content.data() + have, content.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error: the later fields stay empty
    have += std::size_t(n);
  }
  content.resize(have);
  ParseTransferFiles(content, files);
  return true;
}

void SaveTransferFiles(const std::string& settingsDirectory, const TransferFiles& files) {
  const std::string path = SettingsFilePath(settingsDirectory);
  if (path.empty()) return;
  std::string content;
  for (const std::string* f : {&files.firmwarePath, &files.firmwareName, &files.configPath, &files.configName}) {
    if (!PathFitsSettingsFile(*f)) return;  // it would shift every later line on reload
    content += *f;
    content += "\r\n";
  }

  // The file as the kernel finds it (following a link only where the system
  // lets us); O_PATH neither needs read permission nor opens a device or FIFO.
  std::string target = path;
  struct stat existing {};
  bool exists = false;
  {
    Fd probe(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat link {};
    if (probe.Get() < 0) {
      if (errno != ENOENT || ::lstat(path.c_str(), &link) == 0) return;  // a dangling link is not ours to create
    } else {
      if (::fstat(probe.Get(), &existing) != 0 || !S_ISREG(existing.st_mode)) return;
      exists = true;
      if (::lstat(path.c_str(), &link) != 0) return;
      if (S_ISLNK(link.st_mode)) {
        // A symlinked Corvane.ini: its target is updated and the link kept.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return;
        target = real;
        std::free(real);
        struct stat resolved {};
        if (::lstat(target.c_str(), &resolved) != 0 || !SameFile(resolved, existing)) return;
      }
    }
  }

  // A file we may not write is left as it is, as a failed truncation would leave it.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return;
  // Renaming over a file with several names would split them.
  if (exists && existing.st_nlink > 1) return RewriteInPlace(target, existing, content);
  if (ReplaceByRename(target, exists ? &existing : nullptr, content) == Replaced::DirectoryClosed && exists)
    RewriteInPlace(target, existing, content);
}

}  // namespace corvane
