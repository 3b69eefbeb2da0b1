// SPDX-License-Identifier: GPL-3.0-or-later
#include "wire/Md5.h"

#include <algorithm>
#include <cstring>

namespace corvane {

namespace {
// One additive constant per step, in step order: entry i is the integer part of 2^32 times |sin(i
// + 1)|, in radians.
constexpr std::uint32_t kK[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// c must lie between 1 and 31, as a shift by 32 is undefined; the steps use 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
}  // namespace

Md5::Md5() : a_(0x67452301), b_(0xefcdab89), c_(0x98badcfe), d_(0x10325476) {}

// The 64 steps written out: the compiler keeps every word in a register.
#define CORVANE_MD5_STEP(f, a, b, c, d, x, t, s) \
  a += f(b, c, d) + (x) + (t);                 \
  a = Rotl(a, s) + b;
// Bit by bit, x chooses between y and z: the same result as (x & y) | (~x & z) with one operation
// fewer.
#define F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))

void Md5::Block(const std::uint8_t* p) {
  std::uint32_t m[16];
  // Assembling each word from bytes, lowest first, gives the little-endian value MD5 needs on any
  // host and puts no alignment demand on p.
  for (int i = 0; i < 16; ++i)
    m[i] = std::uint32_t(p[4 * i]) | (std::uint32_t(p[4 * i + 1]) << 8) | (std::uint32_t(p[4 * i + 2]) << 16) |
           (std::uint32_t(p[4 * i + 3]) << 24);
  std::uint32_t a = a_, b = b_, c = c_, d = d_;
  // Each step changes one word, and the arguments rotate from a, b, c, d to d, a, b, c in place of
  // moving the words about. Each group of 16 steps uses every message word once, in its own order:
  // in sequence, then by steps of 5 from word 1, of 3 from word 5 and of 7 from word 0, modulo 16.
  CORVANE_MD5_STEP(F, a, b, c, d, m[0], kK[0], 7) CORVANE_MD5_STEP(F, d, a, b, c, m[1], kK[1], 12)
  CORVANE_MD5_STEP(F, c, d, a, b, m[2], kK[2], 17) CORVANE_MD5_STEP(F, b, c, d, a, m[3], kK[3], 22)
  CORVANE_MD5_STEP(F, a, b, c, d, m[4], kK[4], 7) CORVANE_MD5_STEP(F, d, a, b, c, m[5], kK[5], 12)
  CORVANE_MD5_STEP(F, c, d, a, b, m[6], kK[6], 17) CORVANE_MD5_STEP(F, b, c, d, a, m[7], kK[7], 22)
  CORVANE_MD5_STEP(F, a, b, c, d, m[8], kK[8], 7) CORVANE_MD5_STEP(F, d, a, b, c, m[9], kK[9], 12)
  CORVANE_MD5_STEP(F, c, d, a, b, m[10], kK[10], 17) CORVANE_MD5_STEP(F, b, c, d, a, m[11], kK[11], 22)
  CORVANE_MD5_STEP(F, a, b, c, d, m[12], kK[12], 7) CORVANE_MD5_STEP(F, d, a, b, c, m[13], kK[13], 12)
  CORVANE_MD5_STEP(F, c, d, a, b, m[14], kK[14], 17) CORVANE_MD5_STEP(F, b, c, d, a, m[15], kK[15], 22)

  CORVANE_MD5_STEP(G, a, b, c, d, m[1], kK[16], 5) CORVANE_MD5_STEP(G, d, a, b, c, m[6], kK[17], 9)
  CORVANE_MD5_STEP(G, c, d, a, b, m[11], kK[18], 14) CORVANE_MD5_STEP(G, b, c, d, a, m[0], kK[19], 20)
  CORVANE_MD5_STEP(G, a, b, c, d, m[5], kK[20], 5) CORVANE_MD5_STEP(G, d, a, b, c, m[10], kK[21], 9)
  CORVANE_MD5_STEP(G, c, d, a, b, m[15], kK[22], 14) CORVANE_MD5_STEP(G, b, c, d, a, m[4], kK[23], 20)
  CORVANE_MD5_STEP(G, a, b, c, d, m[9], kK[24], 5) CORVANE_MD5_STEP(G, d, a, b, c, m[14], kK[25], 9)
  CORVANE_MD5_STEP(G, c, d, a, b, m[3], kK[26], 14) CORVANE_MD5_STEP(G, b, c, d, a, m[8], kK[27], 20)
  CORVANE_MD5_STEP(G, a, b, c, d, m[13], kK[28], 5) CORVANE_MD5_STEP(G, d, a, b, c, m[2], kK[29], 9)
  CORVANE_MD5_STEP(G, c, d, a, b, m[7], kK[30], 14) CORVANE_MD5_STEP(G, b, c, d, a, m[12], kK[31], 20)

  CORVANE_MD5_STEP(H, a, b, c, d, m[5], kK[32], 4) CORVANE_MD5_STEP(H, d, a, b, c, m[8], kK[33], 11)
  CORVANE_MD5_STEP(H, c, d, a, b, m[11], kK[34], 16) CORVANE_MD5_STEP(H, b, c, d, a, m[14], kK[35], 23)
  CORVANE_MD5_STEP(H, a, b, c, d, m[1], kK[36], 4) CORVANE_MD5_STEP(H, d, a, b, c, m[4], kK[37], 11)
  CORVANE_MD5_STEP(H, c, d, a, b, m[7], kK[38], 16) CORVANE_MD5_STEP(H, b, c, d, a, m[10], kK[39], 23)
  CORVANE_MD5_STEP(H, a, b, c, d, m[13], kK[40], 4) CORVANE_MD5_STEP(H, d, a, b, c, m[0], kK[41], 11)
  CORVANE_MD5_STEP(H, c, d, a, b, m[3], kK[42], 16) CORVANE_MD5_STEP(H, b, c, d, a, m[6], kK[43], 23)
  CORVANE_MD5_STEP(H, a, b, c, d, m[9], kK[44], 4) CORVANE_MD5_STEP(H, d, a, b, c, m[12], kK[45], 11)
  CORVANE_MD5_STEP(H, c, d, a, b, m[15], kK[46], 16) CORVANE_MD5_STEP(H, b, c, d, a, m[2], kK[47], 23)

  CORVANE_MD5_STEP(I, a, b, c, d, m[0], kK[48], 6) CORVANE_MD5_STEP(I, d, a, b, c, m[7], kK[49], 10)
  CORVANE_MD5_STEP(I, c, d, a, b, m[14], kK[50], 15) CORVANE_MD5_STEP(I, b, c, d, a, m[5], kK[51], 21)
  CORVANE_MD5_STEP(I, a, b, c, d, m[12], kK[52], 6) CORVANE_MD5_STEP(I, d, a, b, c, m[3], kK[53], 10)
  CORVANE_MD5_STEP(I, c, d, a, b, m[10], kK[54], 15) CORVANE_MD5_STEP(I, b, c, d, a, m[1], kK[55], 21)
  CORVANE_MD5_STEP(I, a, b, c, d, m[8], kK[56], 6) CORVANE_MD5_STEP(I, d, a, b, c, m[15], kK[57], 10)
  CORVANE_MD5_STEP(I, c, d, a, b, m[6], kK[58], 15) CORVANE_MD5_STEP(I, b, c, d, a, m[13], kK[59], 21)
  CORVANE_MD5_STEP(I, a, b, c, d, m[4], kK[60], 6) CORVANE_MD5_STEP(I, d, a, b, c, m[11], kK[61], 10)
  CORVANE_MD5_STEP(I, c, d, a, b, m[2], kK[62], 15) CORVANE_MD5_STEP(I, b, c, d, a, m[9], kK[63], 21)
  a_ += a, b_ += b, c_ += c, d_ += d;
}

#undef F
#undef G
#undef H
#undef I
#undef CORVANE_MD5_STEP

void Md5::Update(const void* data, std::size_t n) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  bytes_ += n;
  // A partial block is topped up first. With 40 bytes held and 100 arriving, 24 complete it, 64 go
  // straight to Block and 12 are kept.
  if (buffered_) {
    const std::size_t take = std::min(n, 64 - buffered_);
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take, p += take, n -= take;
    // Still short of a block: going on would reset buffered_ to 0 and lose the bytes held.
    if (buffered_ < 64) return;
    Block(buffer_);
    buffered_ = 0;
  }
  for (; n >= 64; p += 64, n -= 64) Block(p);
  std::memcpy(buffer_, p, n);
  buffered_ = n;
}

Md5Digest Md5::Final() {
  // Taken before the padding, because Update counts the padding bytes too.
  const std::uint64_t bits = bytes_ * 8;
  const std::uint8_t pad = 0x80;
  Update(&pad, 1);
  // Zeros run until 8 bytes remain for the length. A 3-byte message needs 52; a 60-byte one has no
  // room left, so 3 zeros finish its block and 56 more go into the next.
  const std::uint8_t zero = 0;
  while (buffered_ != 56) Update(&zero, 1);
  std::uint8_t len[8];
  for (int i = 0; i < 8; ++i) len[i] = std::uint8_t(bits >> (8 * i));
  Update(len, 8);
  Md5Digest out;
  const std::uint32_t s[4] = {a_, b_, c_, d_};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) out[4 * i + k] = std::uint8_t(s[i] >> (8 * k));
  return out;
}

Md5Digest Md5Of(const void* data, std::size_t n) {
  Md5 m;
  m.Update(data, n);
  return m.Final();
}

}  // namespace corvane
