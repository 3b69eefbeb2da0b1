// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The bookkeeping of nested Run() calls that both event loops share: Quit()
// ends the innermost run only, with the code it gives.
#include <set>

namespace corvane {

class NestedRuns {
 public:
  int Enter() { return ++depth_; }
  bool Ended(int level) const { return quit_.count(level) != 0; }
  int Leave(int level) {
    quit_.erase(level);
    --depth_;
    return code_;
  }
  void Quit(int code) {
    code_ = code;
    if (depth_ > 0) quit_.insert(depth_);
  }

 private:
  int depth_ = 0;
  std::set<int> quit_;
  int code_ = 0;
};

}  // namespace corvane
