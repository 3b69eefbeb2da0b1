// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Files as the program needs them: whole paths, raw bytes with seek and size.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

std::string CurrentDirectory();
std::string BaseName(const std::string& path);

// At most maxBytes of a regular file, opened without blocking so that a FIFO
// cannot hold the caller; a read error ends the content where it happened.
// Nothing when the file cannot be opened or is not a regular file.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t maxBytes);

// Gives the file at path this content so that a reader finds the old content
// or the new one whole: a temporary beside it (never a followed, planted
// name), written and synced through its descriptor, renamed over it with the
// file's mode and owner. A bare name is in the current directory. A
// symlink's target is replaced and the link kept; a file with several names,
// or one in a directory we may not write, is rewritten in place. Anything
// but a regular file, a dangling link or a file we may not write is left
// alone. In a directory that others may change (writable by its group or
// everyone, as a sticky /tmp is, or another user's) a link is never
// followed, a file with several names is never written, and where others
// may write, another user's file is never replaced. False when the content
// was not written; why then names such a refusal (empty for any other).
bool SaveFileSafely(const std::string& path, std::string_view content);
bool SaveFileSafely(const std::string& path, std::string_view content, std::string& why);

// A regular file read as raw bytes; closes itself. Anything else (a FIFO, a
// directory, a device, also reached through a symlink) is refused at Open, so
// no read can hang or run without end. The size is taken once, at Open.
class RawFile {
 public:
  RawFile() = default;
  ~RawFile() { Close(); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  // False when the file cannot be opened, is not a regular file, or its size
  // cannot be had.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The size taken at Open; -1 when closed.
  std::int64_t Size() const { return size_; }
  // Reads up to n bytes at offset without moving any file position: the count
  // read, fewer than n only at the end of the file; -1 on a read error.
  std::int64_t ReadAt(std::int64_t offset, void* buffer, std::size_t n);

 private:
  int fd_ = -1;
  std::int64_t size_ = -1;
};

}  // namespace corvane
