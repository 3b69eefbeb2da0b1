// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// MD5 (RFC 1321).
#include <array>
#include <cstddef>
#include <cstdint>

namespace corvane {

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(const void* data, std::size_t n);
  Md5Digest Final();

 private:
  void Block(const std::uint8_t* p);
  std::uint32_t a_, b_, c_, d_;
  std::uint64_t bytes_ = 0;
  std::uint8_t buffer_[64] = {};
  // Below 64 whenever Update has returned.
  std::size_t buffered_ = 0;
};

Md5Digest Md5Of(const void* data, std::size_t n);

}  // namespace corvane
