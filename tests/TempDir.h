// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A directory of the user's own (mkdtemp makes it 0700), for a test's files.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace corvane::test {

// Removed, with everything in it, when the test is done.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/corvane-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace corvane::test
