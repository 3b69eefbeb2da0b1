#pragma once
// Files as the program needs them: whole paths, raw bytes with seek and size.
#include <cstdint>
#include <cstdio>
#include <string>

namespace corvane {

std::string CurrentDirectory();
std::string BaseName(const std::string& path);

// A file read as raw bytes; closes itself.
class RawFile {
 public:
  RawFile() = default;
  ~RawFile() { Close(); }
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return f_ != nullptr; }
  std::int64_t Size() const;
  // Reads up to n bytes at offset; returns the count read (0 at or past the end).
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t n);

 private:
  std::FILE* f_ = nullptr;
};

}  // namespace corvane
