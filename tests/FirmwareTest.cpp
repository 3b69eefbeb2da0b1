// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "cardsim/SampleImage.h"
#include "platform/Files.h"
#include "wire/Crc32.h"
#include "wire/FirmwareImage.h"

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
  EXPECT_EQ(info.product, "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(info.version, "1.2.3");
  // A padded name and version compare without their spaces.
  const auto padded = Read(Split("QUIVA NMC           ", " 1.7 "));
  EXPECT_EQ(padded.product, "QUIVA NMC");
  EXPECT_EQ(padded.version, "1.7");
}

TEST(FirmwareImage, HeaderLayoutAndItsEdges) {
  struct Case {
    std::vector<std::uint8_t> file;
    FirmwareLayout layout;
    std::string text;
    std::string product = {}, version = {};
  } cases[] = {
      {Header("QUIVA NMC", "01.07"), FirmwareLayout::HeaderLayout, "Product: QUIVA NMC, Ver: 01.07", "QUIVA NMC",
       "01.07"},
      // 16 text bytes with no NUL: exactly those, the version not joined on.
      {Header("ABCDEFGHIJKLMNOP", "2.0"), FirmwareLayout::HeaderLayout, "Product: ABCDEFGHIJKLMNOP, Ver: 2.0",
       "ABCDEFGHIJKLMNOP", "2.0"},
      // A split-layout name padded with NUL falls through to the header layout.
      {[] {
         auto f = Split(std::string("NAME") + std::string(16, '\0'), "1.2.3");
         auto h = Header("HDR", "9");
         std::copy(h.begin(), h.begin() + 48, f.begin());
         f[39] = 'N';
         f[40] = 0;
         return f;
       }(),
       FirmwareLayout::HeaderLayout, "Product: HDR, Ver: 9", "HDR", "9"},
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
    EXPECT_EQ(info.product, c.product) << c.text;
    EXPECT_EQ(info.version, c.version) << c.text;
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

// corvane-cardsim --write-image: the image reader takes what it writes for
// a correct upgrade file of that product and version, whatever the size.
TEST(SampleImage, IsReadBackWithItsProductAndVersion) {
  struct Case {
    std::string product, version;
    std::size_t size;
  } cases[] = {
      {"QUIVA UPS 3000", "2.1.0", sim::kSampleImageSize},
      {"ABCDEFGHIJKLMNOP", "v10.00.01-beta.xy", 48},  // both at their longest, the header alone
      {"P", "1", 16393},       // long enough to hold the other layout's version too
      {"QUIVA NMC", "01.07", 300000},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    std::string error;
    const auto image = sim::SampleImage(c.product, c.version, c.size, error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->size(), c.size);
    std::ofstream(dir.File("fw.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(image->data()), std::streamsize(image->size()));
    const auto info = ReadFirmwareImageInfo(dir.File("fw.bin"));
    EXPECT_EQ(info.layout, FirmwareLayout::HeaderLayout);
    EXPECT_EQ(info.product, c.product);
    EXPECT_EQ(info.version, c.version);
    EXPECT_EQ(sim::SampleImage(c.product, c.version, c.size, error), image);  // the same bytes each time
  }
  // What the reader would not take is refused.
  const Case refused[] = {
      {"", "1", 64}, {"ABCDEFGHIJKLMNOPQ", "1", 64}, {"P", "", 64}, {"P", std::string(18, '1'), 64},
      {"Quiz", "1", 64},  // "z" is past the reader's text
      {"P", "1~", 64},     {"P\t", "1", 64}, {"P", "1", 47},
  };
  for (const Case& c : refused) {
    std::string error;
    EXPECT_FALSE(sim::SampleImage(c.product, c.version, c.size, error)) << c.product << " " << c.version;
    EXPECT_FALSE(error.empty());
  }
}

TEST(FirmwareChecksum, IsTheSignedCrc32OfTheWholeFile) {
  test::TempDir dir;
  std::ofstream(dir.File("nine"), std::ios::binary) << "123456789";
  EXPECT_EQ(FirmwareChecksum(dir.File("nine")), -873187034);
  std::ofstream(dir.File("abc"), std::ios::binary) << "abc";
  EXPECT_EQ(FirmwareChecksum(dir.File("abc")), 0x352441C2);  // below 2^31: positive
  std::string big(200000, '\0');  // more than one piece read
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = char(i * 31 + (i >> 9));
  std::ofstream(dir.File("big"), std::ios::binary) << big;
  EXPECT_EQ(FirmwareChecksum(dir.File("big")), std::int32_t(Crc32(big.data(), big.size())));
  // An empty file's checksum is 0, and it is a checksum: failure looks otherwise.
  std::ofstream(dir.File("empty"), std::ios::binary).flush();
  EXPECT_EQ(FirmwareChecksum(dir.File("empty")), std::optional<std::int32_t>(0));
  EXPECT_EQ(FirmwareChecksum(dir.File("missing")), std::nullopt);
}

// A FIFO would hang the open, /dev/zero the reading, a directory gives a
// nonsense size: only regular files are read, by every reader.
TEST(NotRegularFiles, AreNeitherCheckedNorReadNorOpened) {
  test::TempDir dir;
  ASSERT_EQ(::mkfifo(dir.File("fifo.bin").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("dir.bin"));
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.bin"));
  std::filesystem::create_symlink(dir.File("dir.bin"), dir.File("dirlink.bin"));
  std::ofstream(dir.File("plain"), std::ios::binary) << "abc";
  std::filesystem::create_symlink(dir.File("plain"), dir.File("link.bin"));
  struct Case {
    const char* name;
    bool regular;
  } cases[] = {{"fifo.bin", false}, {"dir.bin", false}, {"zero.bin", false}, {"dirlink.bin", false},
               {"missing.bin", false}, {"link.bin", true}};
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    RawFile f;
    EXPECT_EQ(f.Open(path), c.regular) << c.name;
    EXPECT_EQ(f.Size(), c.regular ? 3 : -1) << c.name;
    EXPECT_EQ(FirmwareChecksum(path).has_value(), c.regular) << c.name;
    EXPECT_EQ(ReadFirmwareImageInfo(path).layout.has_value(), c.regular) << c.name;
  }
}

TEST(RawFile, ReadsAtAnOffsetUpToTheEnd) {
  test::TempDir dir;
  std::ofstream(dir.File("f"), std::ios::binary) << "0123456789";
  RawFile f;
  ASSERT_TRUE(f.Open(dir.File("f")));
  char buf[8] = {};
  EXPECT_EQ(f.ReadAt(7, buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "789");
  EXPECT_EQ(f.ReadAt(10, buf, 8), 0);
  EXPECT_EQ(f.ReadAt(2, buf, 4), 4);  // no position moved by the read before
  EXPECT_EQ(std::string(buf, 4), "2345");
  f.Close();
  EXPECT_EQ(f.ReadAt(0, buf, 1), -1);
}

}  // namespace
}  // namespace corvane
