// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/random.h>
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

// The directory a path names its file in: a bare name's is the current one.
std::string DirName(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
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

enum class Replaced { Done, Failed, DirectoryClosed };

// A new file ".NAME.xxxxxx" in dir, created here and nowhere else (never a
// followed, planted name); its name in temp.
int CreateTemporary(int dir, const std::string& name, std::string& temp) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != ssize_t(sizeof random)) return -1;
    temp = "." + name + ".";
    for (unsigned char r : random) temp += kLetters[r % (sizeof kLetters - 1)];
    const int fd = ::openat(dir, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// A unique temporary beside the target, with the target's mode and owner,
// written and synced through its descriptor, then renamed over it; a new
// file is never renamed over one that appeared meanwhile.
Replaced ReplaceByRename(int dir, const std::string& name, const struct stat* existing, std::string_view content) {
  std::string temp;
  Fd fd(CreateTemporary(dir, name, temp));
  if (fd.Get() < 0) return Replaced::DirectoryClosed;
  const auto drop = [dir, &temp](Replaced r) {
    ::unlinkat(dir, temp.c_str(), 0);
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
  int renamed = ::renameat2(dir, temp.c_str(), dir, name.c_str(), existing ? 0 : RENAME_NOREPLACE);
  if (renamed != 0 && !existing && (errno == EINVAL || errno == ENOSYS))  // a file system without it
    renamed = ::renameat(dir, temp.c_str(), dir, name.c_str());
  if (renamed != 0) return drop(Replaced::Failed);
  ::fsync(dir);
  return Replaced::Done;
}

bool RewriteInPlace(int dir, const std::string& name, const struct stat& existing, std::string_view content) {
  Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat now {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &now) != 0 || !S_ISREG(now.st_mode) || !SameFile(now, existing)) return false;
  if (!WriteAll(fd.Get(), content) || ::ftruncate(fd.Get(), off_t(content.size())) != 0) return false;
  return ::fsync(fd.Get()) == 0;
}

// SaveFileSafely at a path whose last component is followed when it is a
// link only if followLink; every step after the directory is opened goes
// through the directory's descriptor.
bool SaveAt(const std::string& path, std::string_view content, bool followLink, std::string& why) {
  const std::string name = LastComponent(path);
  if (name.empty() || name == "." || name == "..") return false;
  Fd dir(::open(DirName(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat d {};
  if (dir.Get() < 0 || ::fstat(dir.Get(), &d) != 0) return false;
  // Someone else may change a directory that their group or everyone may
  // write (a sticky /tmp too), or that is another user's: a link planted
  // there is not followed, and a file with other names (maybe a hard link
  // to a file elsewhere) is not written.
  const bool othersWrite = (d.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const bool shared = othersWrite || d.st_uid != ::geteuid();
  struct stat existing {};
  if (::fstatat(dir.Get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return false;
    return ReplaceByRename(dir.Get(), name, nullptr, content) == Replaced::Done;
  }
  if (S_ISLNK(existing.st_mode)) {
    if (shared) {
      why = "a link in a directory that others may change is not followed";
      return false;
    }
    // A symlinked file: its target is updated and the link kept. A dangling
    // link is not ours to create.
    char* real = followLink ? ::realpath(path.c_str(), nullptr) : nullptr;
    if (!real) return false;
    const std::string target = real;
    std::free(real);
    return SaveAt(target, content, false, why);
  }
  if (!S_ISREG(existing.st_mode)) return false;
  if (othersWrite && existing.st_uid != ::geteuid()) {
    why = "another user's file in a directory that others may write";
    return false;
  }
  if (shared && existing.st_nlink > 1) {
    why = "a file with other names in a directory that others may change";
    return false;
  }
  // A file we may not write is left as it is, as a failed truncation would leave it.
  if (::faccessat(dir.Get(), name.c_str(), W_OK, AT_EACCESS) != 0) return false;
  // Renaming over a file with several names would split them.
  if (existing.st_nlink > 1) return RewriteInPlace(dir.Get(), name, existing, content);
  switch (ReplaceByRename(dir.Get(), name, &existing, content)) {
    case Replaced::Done:
      return true;
    case Replaced::DirectoryClosed:
      return RewriteInPlace(dir.Get(), name, existing, content);
    case Replaced::Failed:
      break;
  }
  return false;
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
  std::string why;
  return SaveFileSafely(path, content, why);
}

bool SaveFileSafely(const std::string& path, std::string_view content, std::string& why) {
  why.clear();
  return SaveAt(path, content, true, why);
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
