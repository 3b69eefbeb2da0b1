// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>

#include "wire/LocalizedKey.h"
#include "wire/Crc32.h"

namespace corvane {
namespace {

std::string Hex(const Md5Digest& d) {
  // High nibble first and in lower case, as the expected strings are written: byte 0xd4 gives
  // "d4".
  static const char* k = "0123456789abcdef";
  std::string s;
  for (auto b : d) s += k[b >> 4], s += k[b & 15];
  return s;
}

TEST(Md5, Rfc1321TestSuite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [in, out] : suite) EXPECT_EQ(Hex(Md5Of(in, std::strlen(in))), out) << in;
}

TEST(Digests, AgreeWithOpenSslAndZlibOnRandomInputs) {
  // The fixed seed repeats the same inputs on every run, so a failing round can be reproduced.
  std::mt19937 rng(1321);
  for (int round = 0; round < 200; ++round) {
    std::vector<unsigned char> data(rng() % 5000);
    for (auto& b : data) b = static_cast<unsigned char>(rng());
    // Fed in uneven pieces, as the file reader and the key derivation do.
    Md5 md5;
    std::uint32_t crc = 0;
    for (std::size_t at = 0; at < data.size();) {
      // A piece is 0 to 199 bytes long; an empty one must leave both digests unchanged, and the
      // loop then draws again.
      const std::size_t n = std::min<std::size_t>(data.size() - at, rng() % 200);
      md5.Update(data.data() + at, n);
      crc = Crc32Update(crc, data.data() + at, n);
      at += n;
    }
    Md5Digest ref;
    unsigned int len = 0;
    ASSERT_EQ(EVP_Digest(data.data(), data.size(), ref.data(), &len, EVP_md5(), nullptr), 1);
    EXPECT_EQ(md5.Final(), ref);
    EXPECT_EQ(crc, std::uint32_t(::crc32(0, data.data(), uInt(data.size()))));
  }
}

TEST(LocalizedKey, Rfc3414Vector) {
  EXPECT_EQ(Hex(PasswordToKey("maplesyrup")), "9faf3283884e92834ebc9847d8edd963");
  const std::string engine("\0\0\0\0\0\0\0\0\0\0\0\2", 12);
  EXPECT_EQ(Hex(passwordToLocalizedKey("maplesyrup", engine)), "526f5eed9fcce26f8964c2930787d82b");
}

TEST(LocalizedKey, EmptyEngineIdIsKuTwiceAndTheEngineTextIsTakenAsIs) {
  const Md5Digest ku = PasswordToKey("authpassword");
  // With no engine ID between the two copies of the key, the input is just these 32 bytes.
  std::string twice(reinterpret_cast<const char*>(ku.data()), 16);
  twice += twice;
  EXPECT_EQ(passwordToLocalizedKey("authpassword", ""), Md5Of(twice.data(), twice.size()));
  EXPECT_NE(passwordToLocalizedKey("authpassword", "8000"), passwordToLocalizedKey("authpassword", "\x80"));
}

}  // namespace
}  // namespace corvane
