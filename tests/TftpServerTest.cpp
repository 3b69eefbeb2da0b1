#include <gtest/gtest.h>

#include <cstring>

#include "tftp/TftpServer.h"

namespace corvane {
namespace {

constexpr std::uint32_t kCard = 0xC612000A;  // 198.18.0.10

struct MemoryFile : ITftpFile {
  std::string content;
  std::int64_t fakeSize = -1;  // pretend to be larger than the content
  bool openable = true;
  int opens = 0;
  bool isOpen = false;
  bool Open(const std::string&) override {
    if (!openable) return false;
    ++opens;
    return isOpen = true;
  }
  void Close() override { isOpen = false; }
  std::int64_t Size() override { return fakeSize >= 0 ? fakeSize : std::int64_t(content.size()); }
  std::size_t ReadAt(std::int64_t off, std::uint8_t* buf, std::size_t n) override {
    if (off >= std::int64_t(content.size())) return 0;
    const std::size_t got = std::min(n, content.size() - std::size_t(off));
    std::memcpy(buf, content.data() + off, got);
    return got;
  }
};

struct Sent {
  std::uint32_t ip;
  std::uint16_t port;
  std::string bytes;
  int Opcode() const { return (std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]); }
  int Block() const { return (std::uint8_t(bytes[2]) << 8) | std::uint8_t(bytes[3]); }
  std::size_t DataSize() const { return bytes.size() - 4; }
};

struct Fixture : ::testing::Test, ITftpSender {
  MemoryFile file;
  TftpServer server{file, [](std::string_view name) -> std::optional<std::string> {
                      if (name == "fw.bin") return "/data/fw.bin";
                      if (name == "snmp.ini") return "/data/snmp.ini";
                      return std::nullopt;
                    }};
  std::vector<Sent> sent;
  TftpEffects effects;

  void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* d, std::size_t n) override {
    sent.push_back({ip, port, std::string(reinterpret_cast<const char*>(d), n)});
  }
  void Raw(const std::string& bytes, std::uint32_t ip = kCard, std::uint16_t port = 2000) {
    server.OnDatagram(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), ip, port, *this, effects);
  }
  void Rrq(const std::string& name, const std::string& mode = "octet", std::uint32_t ip = kCard) {
    Raw(std::string("\0\1", 2) + name + '\0' + mode + '\0', ip);
  }
  void Ack(int block, std::uint32_t ip = kCard) {
    Raw(std::string("\0\4", 2) + char(block >> 8) + char(block & 0xFF), ip);
  }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) server.OnRetransmitTick(*this, effects);
  }
  int Count(TftpEffect::Kind k) const {
    int n = 0;
    for (const auto& e : effects) n += e.kind == k;
    return n;
  }
  std::string Refusal(int code) const { return std::string("\0\5\0", 3) + char(code) + '\0'; }
};

TEST_F(Fixture, FilesAreSentIn512ByteBlocksEndingWithAShortOne) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> blocks;
    int blockCount;
  } cases[] = {{1024, {512, 512, 0}, 2}, {1000, {512, 488}, 1}, {0, {0}, 0}, {511, {511}, 0}};
  for (const auto& c : cases) {
    sent.clear();
    effects.clear();
    file.content.assign(c.size, 'x');
    server.Authorize(kCard, "fw.bin");
    Rrq("fw.bin");
    EXPECT_EQ(server.BlockCount(), c.blockCount);
    for (std::size_t b = 1; b <= c.blocks.size(); ++b) {
      ASSERT_EQ(sent.size(), b) << c.size;
      EXPECT_EQ(sent.back().Opcode(), 3);
      EXPECT_EQ(sent.back().Block(), int(b));
      EXPECT_EQ(sent.back().port, 2000);
      EXPECT_EQ(sent.back().DataSize(), c.blocks[b - 1]);
      Ack(int(b));
    }
    EXPECT_EQ(sent.size(), c.blocks.size());
    EXPECT_TRUE(server.Sessions().empty());
    EXPECT_FALSE(file.isOpen);
    EXPECT_EQ(Count(TftpEffect::Completed), 1);
    EXPECT_EQ(Count(TftpEffect::RequestProgress), 1);
    EXPECT_EQ(effects.back().kind, TftpEffect::Completed);
  }
}

TEST_F(Fixture, RefusalsGoToTheCardsProtocolPortAndNameIsTestedFirst) {
  file.content = "abc";
  server.Authorize(kCard, "fw.bin");
  struct Case {
    std::string request;
    int code;  // 0: no reply
  } cases[] = {
      {std::string("\0\1other.bin\0octet\0", 17), 1},
      {std::string("\0\1other.bin\0OCTET\0", 17), 1},
      {std::string("\0\1fw.bin\0OCTET\0", 14), 4},
      {std::string("\0\1fw.bin\0netascii\0", 17), 4},
      {std::string("\0\1fw.bin\0octet", 14), 4},  // mode without its NUL
      {std::string("\0\1fw.bin", 8), 4},          // ends inside the name
      {std::string("\0\1snmp.ini\0octet\0", 17), 1},  // not authorised for this card
      {std::string("\0\2fw.bin\0octet\0", 15), 0},     // write request
      {std::string("\0\5\0\1x\0", 6), 0},
      {std::string("\0\6", 2), 0},
      {std::string("\0", 1), 0},
  };
  for (const auto& c : cases) {
    sent.clear();
    Raw(c.request);
    if (c.code == 0) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u) << c.code;
    EXPECT_EQ(sent[0].port, kCardProtocolPort);
    EXPECT_EQ(sent[0].bytes, Refusal(c.code));
  }
  EXPECT_TRUE(server.Sessions().empty());
  EXPECT_EQ(file.opens, 0);
}

TEST_F(Fixture, OptionsAfterTheModeAreIgnored) {
  file.content = std::string(600, 'a');
  server.Authorize(kCard, "fw.bin");
  Raw(std::string("\0\1fw.bin\0octet\0tsize\0" "0\0blksize\0" "1428\0", 36));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].Opcode(), 3);
  EXPECT_EQ(sent[0].DataSize(), 512u);
}

TEST_F(Fixture, RepeatedRequestsAndStaleAcksChangeNothing) {
  file.content.assign(4000, 'z');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  for (int b = 1; b <= 4; ++b) Ack(b);
  ASSERT_EQ(server.Sessions()[0].block, 5);
  const std::size_t before = sent.size();
  Rrq("fw.bin");
  Ack(4);
  Ack(4);
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(server.Sessions()[0].block, 5);
}

TEST_F(Fixture, ASilentClientGetsTheBlockFiveTimesAndIsDroppedAfterFifteenSeconds) {
  file.content.assign(2000, 'q');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  Ack(1);
  ASSERT_EQ(sent.size(), 2u);
  Tick(149);
  EXPECT_EQ(sent.size(), 6u);  // block 2 at 0, 3, 6, 9 and 12 seconds
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].Block(), 2);
  EXPECT_EQ(server.Sessions().size(), 1u);
  Tick();
  EXPECT_TRUE(server.Sessions().empty());
  EXPECT_FALSE(file.isOpen);
  EXPECT_EQ(Count(TftpEffect::CloseProgress), 1);
  ASSERT_EQ(effects.back().kind, TftpEffect::Message);
  EXPECT_EQ(effects.back().text,
            "The file transfer to 198.18.0.10 was interrupted: the SNMP/Web device stopped responding.");
  EXPECT_EQ(effects.back().icon, MbIcon::Warning);
  EXPECT_EQ(Count(TftpEffect::Completed), 0);
  // The authorisation ended with the transfer.
  sent.clear();
  Rrq("fw.bin");
  EXPECT_EQ(sent.at(0).bytes, Refusal(1));
}

TEST_F(Fixture, TenClientsShareTheFileAndTheEleventhIsTurnedAway) {
  file.content.assign(1500, 'm');
  for (std::uint32_t i = 0; i < 11; ++i) server.Authorize(kCard + i, "fw.bin");
  for (std::uint32_t i = 0; i < 11; ++i) Rrq("fw.bin", "octet", kCard + i);
  EXPECT_EQ(server.Sessions().size(), 10u);
  EXPECT_EQ(sent.size(), 10u);
  EXPECT_EQ(file.opens, 1);
  ASSERT_EQ(effects.back().kind, TftpEffect::Message);
  EXPECT_EQ(effects.back().text, "Too many TFTP connections.");
  // The first completes; the second keeps its own place.
  Ack(1, kCard);
  Ack(1, kCard + 1);
  Ack(2, kCard);
  Ack(3, kCard);
  EXPECT_EQ(server.Sessions().size(), 9u);
  EXPECT_EQ(server.Sessions()[0].address, kCard + 1);
  EXPECT_EQ(server.Sessions()[0].block, 2);
  EXPECT_TRUE(file.isOpen);
}

TEST_F(Fixture, TheOtherChosenNameWaitsWhileAFileIsOpen) {
  file.content = "firmware";
  server.Authorize(kCard, "fw.bin");
  server.Authorize(kCard + 1, "snmp.ini");
  Rrq("fw.bin");
  Rrq("snmp.ini", "octet", kCard + 1);
  EXPECT_EQ(sent.back().bytes, Refusal(1));
  EXPECT_EQ(server.Sessions().size(), 1u);
}

TEST_F(Fixture, FilesTooLargeForSixteenBitBlocksAreRefused) {
  file.content = "x";
  file.fakeSize = 65535LL * 512;
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  EXPECT_EQ(sent.at(0).bytes, Refusal(3));
  EXPECT_EQ(effects.back().text, "The file is too large to transfer by TFTP.");
  EXPECT_FALSE(file.isOpen);
  EXPECT_TRUE(server.Sessions().empty());
  file.fakeSize = 65535LL * 512 - 1;  // the largest that fits: last block 65535
  sent.clear();
  Rrq("fw.bin");
  EXPECT_EQ(sent.at(0).Opcode(), 3);
}

TEST_F(Fixture, AFileThatCannotBeOpenedIsReportedAndTheClientGetsNothing) {
  file.openable = false;
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  EXPECT_TRUE(sent.empty());
  EXPECT_TRUE(server.Sessions().empty());
  EXPECT_EQ(effects.back().text, "Can't open the file.");
}

TEST_F(Fixture, ProgressFollowsTheAcknowledgedBlocks) {
  file.content.assign(1600, 'p');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  Ack(1);
  Ack(2);
  std::vector<int> positions;
  for (const auto& e : effects)
    if (e.kind == TftpEffect::ProgressPos) positions.push_back(e.value);
  EXPECT_EQ(positions, (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace corvane
