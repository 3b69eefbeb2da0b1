#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

bool RewriteInPlace(const std::string& target, const struct stat& existing, std::string_view content) {
  Fd fd(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(now, existing)) return false;
  if (!WriteAll(fd.Get(), content) || ::ftruncate(fd.Get(), off_t(content.size())) != 0) return false;
  return ::fsync(fd.Get()) == 0;
}

}  // namespace

std::string CurrentDirectory() {
  std::vector<char> buf(4096);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.data());
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
}

std::string BaseName(const std::string& path) {
  const auto pos = path.find_last_of('/');
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string content;
  char chunk[1 << 16];
  while (content.size() < maxBytes) {
    const ssize_t n = ::read(fd.Get(), chunk, std::min(sizeof chunk, maxBytes - content.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file, or a read error
    content.append(chunk, std::size_t(n));
  }
  return content;
}

bool SaveFileSafely(const std::string& path, std::string_view content) {
  // The file as the kernel finds it (following a link only where the system
  // lets us); O_PATH neither needs read permission nor opens a device or FIFO.
  std::string target = path;
  struct stat existing {};
  bool exists = false;
  {
    Fd probe(::open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat link {};
    if (probe.Get() < 0) {
      if (errno != ENOENT || ::lstat(path.c_str(), &link) == 0) return false;  // a dangling link is not ours to create
    } else {
      if (::fstat(probe.Get(), &existing) != 0 || !S_ISREG(existing.st_mode)) return false;
      exists = true;
      if (::lstat(path.c_str(), &link) != 0) return false;
      if (S_ISLNK(link.st_mode)) {
        // A symlinked file: its target is updated and the link kept.
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) return false;
        target = real;
        std::free(real);
        struct stat resolved {};
        if (::lstat(target.c_str(), &resolved) != 0 || !SameFile(resolved, existing)) return false;
      }
    }
  }

  // A file we may not write is left as it is, as a failed truncation would leave it.
  if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;
  // Renaming over a file with several names would split them.
  if (exists && existing.st_nlink > 1) return RewriteInPlace(target, existing, content);
  switch (ReplaceByRename(target, exists ? &existing : nullptr, content)) {
    case Replaced::Done:
      return true;
    case Replaced::DirectoryClosed:
      return exists && RewriteInPlace(target, existing, content);
    case Replaced::Failed:
      break;
  }
  return false;
}

bool RawFile::Open(const std::string& path) {
  Close();
  // Non-blocking, so that opening a FIFO without a writer returns at once and
  // fstat can refuse it; on a regular file the flag changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  size_ = std::int64_t(st.st_size);
  return true;
}

void RawFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = -1;
}

std::int64_t RawFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n) {
  if (fd_ < 0 || offset < 0) return -1;
  auto* out = static_cast<char*>(buffer);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, out + got, n - got, off_t(offset + std::int64_t(got)));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;  // end of file
    got += std::size_t(r);
  }
  return std::int64_t(got);
}

}  // namespace corvane
