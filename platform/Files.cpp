#include "platform/Files.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

namespace corvane {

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

bool RawFile::Open(const std::string& path) {
  Close();
  f_ = std::fopen(path.c_str(), "rb");
  return f_ != nullptr;
}

void RawFile::Close() {
  if (f_) std::fclose(f_);
  f_ = nullptr;
}

std::int64_t RawFile::Size() const {
  if (!f_) return -1;
  const long cur = std::ftell(f_);
  std::fseek(f_, 0, SEEK_END);
  const long size = std::ftell(f_);
  std::fseek(f_, cur, SEEK_SET);
  return size;
}

std::size_t RawFile::ReadAt(std::int64_t offset, void* buffer, std::size_t n) {
  if (!f_ || offset < 0 || std::fseek(f_, long(offset), SEEK_SET) != 0) return 0;
  return std::fread(buffer, 1, n, f_);
}

}  // namespace corvane
