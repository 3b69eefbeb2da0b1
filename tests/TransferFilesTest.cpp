#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TestSupport.h"
#include "app/TransferFiles.h"

namespace corvane {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(TransferFiles, ParsesShortFilesAndBothLineEnds) {
  struct Case {
    std::string content;
    TransferFiles expected;
  } cases[] = {
      {"/fw/a.bin\r\na.bin\r\n", {"/fw/a.bin", "a.bin", "", ""}},
      {"p\nn\r\nc\ncn", {"p", "n", "c", "cn"}},            // mixed ends, last line without one
      {"p\r\nn\r\n\r\n\r\nextra\r\n", {"p", "n", "", ""}},  // lines after the fourth ignored
      {"", {"", "", "", ""}},
      {"only", {"only", "", "", ""}},
  };
  for (const auto& c : cases) {
    TransferFiles f{"x", "x", "x", "x"};
    ParseTransferFiles(c.content, f);
    EXPECT_EQ(f.firmwarePath, c.expected.firmwarePath);
    EXPECT_EQ(f.firmwareName, c.expected.firmwareName);
    EXPECT_EQ(f.configPath, c.expected.configPath);
    EXPECT_EQ(f.configName, c.expected.configName);
  }
}

TEST(TransferFiles, SavesFourCrLfLinesAndReadsThemBack) {
  test::TempDir dir;
  const std::string longPath = "/" + std::string(300, 'd') + "/firmware.bin";  // kept whole
  const TransferFiles saved{longPath, "firmware.bin", "", ""};
  SaveTransferFiles(dir.Path(), saved);
  EXPECT_EQ(ReadAll(dir.File("Corvane.ini")), longPath + "\r\nfirmware.bin\r\n\r\n\r\n");
  TransferFiles loaded{"x", "x", "x", "x"};
  ASSERT_TRUE(LoadTransferFiles(dir.Path(), loaded));
  EXPECT_EQ(loaded.firmwarePath, longPath);
  EXPECT_EQ(loaded.firmwareName, "firmware.bin");
  EXPECT_EQ(loaded.configPath, "");
}

TEST(TransferFiles, MissingOrUnwritableFilesLeaveEmptyFieldsAndNoTrace) {
  test::TempDir dir;
  TransferFiles f{"x", "x", "x", "x"};
  EXPECT_FALSE(LoadTransferFiles(dir.Path(), f));
  EXPECT_EQ(f.firmwarePath, "");
  SaveTransferFiles(dir.Path() + "/no/such/dir", TransferFiles{"a", "b", "c", "d"});  // silently skipped
  WriteAll(dir.File("Corvane.ini"), "keep\r\n");
  SaveTransferFiles(dir.File("Corvane.ini"), TransferFiles{"a", "b", "c", "d"});  // a file is no directory
  EXPECT_EQ(ReadAll(dir.File("Corvane.ini")), "keep\r\n");
}

}  // namespace
}  // namespace corvane
