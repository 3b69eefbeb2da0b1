#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"
#include "upgrade/Crc32.h"
#include "upgrade/FirmwareImage.h"

namespace corvane {
namespace {

std::vector<std::uint8_t> Split(const std::string& name20, const std::string& version5, std::size_t size = 16393) {
  std::vector<std::uint8_t> f(size, 0xFF);
  std::copy(name20.begin(), name20.end(), f.begin() + 39);
  for (std::size_t i = 0; i < version5.size() && 16388 + i < size; ++i) f[16388 + i] = std::uint8_t(version5[i]);
  return f;
}

std::vector<std::uint8_t> Header(const std::string& product16, const std::string& version, std::size_t size = 64) {
  std::vector<std::uint8_t> f(size, 0);
  std::copy(product16.begin(), product16.end(), f.begin() + 14);
  std::copy(version.begin(), version.end(), f.begin() + 30);
  return f;
}

FirmwareImageInfo Read(const std::vector<std::uint8_t>& f) { return ReadFirmwareImageInfo(f.data(), f.size()); }

TEST(FirmwareImage, SplitLayoutShowsNameAndVersion) {
  const auto info = Read(Split("ABCDEFGHIJKLMNOPQRST", "1.2.3"));
  ASSERT_EQ(info.layout, FirmwareLayout::SplitLayout);
  EXPECT_EQ(info.text, "ABCDEFGHIJKLMNOPQRST Version 1.2.3");
  EXPECT_EQ(info.text.size(), 34u);
}

TEST(FirmwareImage, HeaderLayoutAndItsEdges) {
  struct Case {
    std::vector<std::uint8_t> file;
    FirmwareLayout layout;
    std::string text;
  } cases[] = {
      {Header("QUIVA NMC", "01.07"), FirmwareLayout::HeaderLayout, "Product: QUIVA NMC, Ver: 01.07"},
      // 16 text bytes with no NUL: exactly those, the version not joined on.
      {Header("ABCDEFGHIJKLMNOP", "2.0"), FirmwareLayout::HeaderLayout, "Product: ABCDEFGHIJKLMNOP, Ver: 2.0"},
      // A split-layout name padded with NUL falls through to the header layout.
      {[] {
         auto f = Split(std::string("NAME") + std::string(16, '\0'), "1.2.3");
         auto h = Header("HDR", "9");
         std::copy(h.begin(), h.begin() + 48, f.begin());
         f[39] = 'N';
         f[40] = 0;
         return f;
       }(),
       FirmwareLayout::HeaderLayout, "Product: HDR, Ver: 9"},
      {Header("Zz", "1"), FirmwareLayout::Unrecognised, kNotUpgradeFile},   // lower-case z
      {Header("A~", "1"), FirmwareLayout::Unrecognised, kNotUpgradeFile},   // tilde
      {Header("A", "\x80"), FirmwareLayout::Unrecognised, kNotUpgradeFile},  // high byte
      {Header("A", std::string(18, '1')), FirmwareLayout::Unrecognised, kNotUpgradeFile},  // no NUL in the header
      {Header("A", std::string(10, '1'), 40), FirmwareLayout::Unrecognised, kNotUpgradeFile},  // ends inside the version
      {Split("ABCDEFGHIJKLMNOPQRSz", "1.2.3"), FirmwareLayout::Unrecognised, kNotUpgradeFile},
      {{}, FirmwareLayout::Unrecognised, kNotUpgradeFile},
  };
  for (const auto& c : cases) {
    const auto info = Read(c.file);
    EXPECT_EQ(info.layout, c.layout) << c.text;
    EXPECT_EQ(info.text, c.text);
  }
}

TEST(FirmwareImage, ASplitFileOneByteShortIsNotSplit) {
  const auto info = Read(Split("ABCDEFGHIJKLMNOPQRST", "1.2.3", 16392));
  EXPECT_NE(info.layout, FirmwareLayout::SplitLayout);
}

TEST(FirmwareImage, UnreadableFilesYieldNothingAndNamesQualifyByDotBin) {
  EXPECT_FALSE(ReadFirmwareImageInfo(std::string()).layout);
  EXPECT_FALSE(ReadFirmwareImageInfo("/no/such/file.bin").layout);
  EXPECT_TRUE(QualifiesAsFirmwareName("a.bin"));
  EXPECT_TRUE(QualifiesAsFirmwareName("a.bin.txt"));
  EXPECT_FALSE(QualifiesAsFirmwareName("FIRMWARE.BIN"));
  test::TempDir dir;
  const auto f = Header("QUIVA NMC", "01.07");
  std::ofstream(dir.File("fw.bin"), std::ios::binary).write(reinterpret_cast<const char*>(f.data()), f.size());
  EXPECT_EQ(ReadFirmwareImageInfo(dir.File("fw.bin")).text, "Product: QUIVA NMC, Ver: 01.07");
}

TEST(FirmwareChecksum, IsTheSignedCrc32OfTheWholeFile) {
  test::TempDir dir;
  std::ofstream(dir.File("nine"), std::ios::binary) << "123456789";
  EXPECT_EQ(FirmwareChecksum(dir.File("nine")), -873187034);
  std::ofstream(dir.File("abc"), std::ios::binary) << "abc";
  EXPECT_EQ(FirmwareChecksum(dir.File("abc")), 0x352441C2);  // below 2^31: positive
  std::string big(5000, '\x5a');  // more than one 1024-byte piece
  std::ofstream(dir.File("big"), std::ios::binary) << big;
  EXPECT_EQ(std::uint32_t(FirmwareChecksum(dir.File("big"))), Crc32(big.data(), big.size()));
  EXPECT_EQ(FirmwareChecksum(dir.File("missing")), 0);
}

}  // namespace
}  // namespace corvane
