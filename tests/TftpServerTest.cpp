// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "operations/TransferFileChecks.h"
#include "tftp/TftpSocket.h"
#include "tftp/TftpServer.h"

namespace corvane {
namespace {

// The first octet sits in the top byte, so kCard + 1 is the neighbouring address 198.18.0.11.
constexpr std::uint32_t kCard = 0xC612000A;  // 198.18.0.10

// Reads go straight to `content`, with no copy made at open, so a test can grow, cut or break the
// file in the middle of a transfer.
struct MemoryFile : ITftpFile {
  std::string content;
  std::int64_t fakeSize = -1;  // pretend to be larger than the content; -2: the size cannot be had
  std::int64_t failFrom = -1;  // reads at or past this offset fail
  bool openable = true;
  int opens = 0;
  bool isOpen = false;
  bool Open(const std::string&) override {
    if (!openable) return false;
    // Counts successful opens only; a refused open leaves it unchanged.
    ++opens;
    return isOpen = true;
  }
  void Close() override { isOpen = false; }
  std::int64_t Size() override {
    if (fakeSize == -2) return -1;
    return fakeSize >= 0 ? fakeSize : std::int64_t(content.size());
  }
  std::int64_t ReadAt(std::int64_t off, std::uint8_t* buf, std::size_t n) override {
    // Tested before the end of the content, and by the start of the read only: with failFrom 1024,
    // the 512 bytes at offset 512 still succeed and the read at 1024 fails.
    if (failFrom >= 0 && off >= failFrom) return -1;
    if (off >= std::int64_t(content.size())) return 0;
    // The subtraction cannot wrap, since offsets at or past the end have already returned. With
    // 1000 bytes, a read of 512 at offset 512 gives 488.
    const std::size_t got = std::min(n, content.size() - std::size_t(off));
    std::memcpy(buf, content.data() + off, got);
    return std::int64_t(got);
  }
};

struct Sent {
  std::uint32_t ip;
  std::uint16_t port;
  std::string bytes;
  // The casts stop a signed char from extending its sign: without them the low byte 0xFF would
  // turn block 255 into -1. The packet must hold at least two bytes here and four for Block and
  // DataSize.
  int Opcode() const { return (std::uint8_t(bytes[0]) << 8) | std::uint8_t(bytes[1]); }
  int Block() const { return (std::uint8_t(bytes[2]) << 8) | std::uint8_t(bytes[3]); }
  std::size_t DataSize() const { return bytes.size() - 4; }
};

// `file` and `paths` are declared before `server` so that they exist when it is built and outlive
// it.
template <typename File>
struct ServerFixture : ::testing::Test, ITftpSender {
  File file;
  // The transparent comparator lets find take a string_view without building a string.
  std::map<std::string, std::string, std::less<>> paths{{"fw.bin", "/data/fw.bin"}, {"snmp.ini", "/data/snmp.ini"}};
  // Looks the name up at each call, so a test may point a name at another path between requests.
  // The card's address plays no part.
  TftpServer server{file, [this](std::uint32_t, std::string_view name) -> std::optional<std::string> {
                      const auto it = paths.find(name);
                      if (it == paths.end()) return std::nullopt;
                      return it->second;
                    }};
  std::vector<Sent> sent;
  TftpEffects effects;

  void Send(std::uint32_t ip, std::uint16_t port, const std::uint8_t* d, std::size_t n) override {
    sent.push_back({ip, port, std::string(reinterpret_cast<const char*>(d), n)});
  }
  // Port 2000 stands for the client's own transfer port, which DATA must return to; refusals are
  // expected at kDevicePort instead.
  void Raw(const std::string& bytes, std::uint32_t ip = kCard, std::uint16_t port = 2000) {
    server.OnDatagram(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), ip, port, *this, effects);
  }
  void Rrq(const std::string& name, const std::string& mode = "octet", std::uint32_t ip = kCard) {
    // The explicit length is needed because the literal starts with a NUL and would otherwise make
    // an empty string.
    Raw(std::string("\0\1", 2) + name + '\0' + mode + '\0', ip);
  }
  void Ack(int block, std::uint32_t ip = kCard) {
    Raw(std::string("\0\4", 2) + char(block >> 8) + char(block & 0xFF), ip);
  }
  // One tick is a tenth of a second, so 30 ticks are three seconds and 150 are fifteen.
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) server.OnRetransmitTick(*this, effects);
  }
  int Count(TftpEffect::Kind k) const {
    int n = 0;
    for (const auto& e : effects) n += e.kind == k;
    return n;
  }
  // An ERROR packet with an empty message: opcode 5, the code in two bytes, then the NUL that ends
  // the message.
  std::string Refusal(int code) const { return std::string("\0\5\0", 3) + char(code) + '\0'; }
  // Acknowledges every block as it comes until the server stops sending.
  std::string FetchAll(std::uint32_t ip = kCard) {
    std::string got;
    // Ack makes the server append to `sent` inside the loop, so the size is read again each round
    // and the loop ends when an acknowledgement brings nothing new. It starts at index 0 and so
    // includes a first block sent before the call.
    for (std::size_t seen = 0; seen < sent.size();) {
      // A copy, not a reference: Ack below can grow the vector and move its elements.
      const Sent s = sent[seen++];
      if (s.ip != ip || s.Opcode() != 3) continue;
      got += s.bytes.substr(4);
      Ack(s.Block(), ip);
    }
    return got;
  }
};

// The engine over a file in memory, which can fail on demand.
using Fixture = ServerFixture<MemoryFile>;
// The engine over real files, as the socket serves them.
using RealFiles = ServerFixture<SnapshotTftpFile>;

// The effects as (kind, ip) pairs, the way a host tells the cards apart.
std::vector<std::pair<TftpEffect::Kind, std::uint32_t>> Named(const TftpEffects& effects) {
  std::vector<std::pair<TftpEffect::Kind, std::uint32_t>> out;
  for (const auto& e : effects) out.emplace_back(e.kind, e.ip);
  return out;
}

// A client knows the end by a block shorter than 512 bytes, so 1024 bytes need a third, empty
// block. BlockCount is the size divided by 512, rounded down, one less than the packets sent: 1000
// gives 1 but goes out as 512 and 488.
TEST_F(Fixture, FilesAreSentIn512ByteBlocksEndingWithAShortOne) {
  struct Case {
    std::size_t size;
    std::vector<std::size_t> blocks;
    int blockCount;
  } cases[] = {{1024, {512, 512, 0}, 2}, {1000, {512, 488}, 1}, {0, {0}, 0}, {511, {511}, 0}};
  for (const auto& c : cases) {
    sent.clear();
    effects.clear();
    file.content.clear();
    // i * 7 alone repeats every 256 bytes and would make the blocks look alike. Adding i / 512
    // makes byte 512 a 1 where byte 0 is 0, so a block sent in the wrong place shows.
    for (std::size_t i = 0; i < c.size; ++i) file.content += char(i * 7 + i / 512);
    server.Authorize(kCard, "fw.bin");
    Rrq("fw.bin");
    EXPECT_EQ(server.BlockCount(), c.blockCount);
    std::string got;
    for (std::size_t b = 1; b <= c.blocks.size(); ++b) {
      // Exactly one new packet per acknowledgement; the assertion also protects the back() calls
      // below.
      ASSERT_EQ(sent.size(), b) << c.size;
      EXPECT_EQ(sent.back().Opcode(), 3);
      EXPECT_EQ(sent.back().Block(), int(b));
      EXPECT_EQ(sent.back().ip, kCard);
      EXPECT_EQ(sent.back().port, 2000);
      EXPECT_EQ(sent.back().DataSize(), c.blocks[b - 1]);
      got += sent.back().bytes.substr(4);
      Ack(int(b));
    }
    EXPECT_EQ(got, file.content);
    EXPECT_EQ(sent.size(), c.blocks.size());
    EXPECT_TRUE(server.Sessions().empty());
    EXPECT_FALSE(file.isOpen);
    ASSERT_EQ(effects.front().kind, TftpEffect::Accepted);
    EXPECT_EQ(effects.front().ip, kCard);
    EXPECT_EQ(effects.front().name, "fw.bin");
    EXPECT_EQ(Count(TftpEffect::Completed), 1);
    EXPECT_EQ(effects.back().kind, TftpEffect::Completed);
    EXPECT_EQ(effects.back().ip, kCard);
  }
}

TEST_F(Fixture, RefusalsGoToTheCardsProtocolPortAndNameIsTestedFirst) {
  file.content = "abc";
  // Both names have a path but only this one is authorised, so the snmp.ini row is refused for
  // want of permission, not of a file.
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
    EXPECT_EQ(sent[0].port, kDevicePort);
    EXPECT_EQ(sent[0].bytes, Refusal(c.code));
  }
  EXPECT_TRUE(server.Sessions().empty());
  // A name refused is told to the host too: a card that asks for another
  // name than it was commanded has refused it.
  ASSERT_EQ(effects.size(), 3u);
  // Effects pile up over all the rows: two for other.bin and one for snmp.ini. The code 4 refusals
  // and the ignored packets add none.
  for (const auto& e : effects) EXPECT_EQ(e.kind, TftpEffect::NameRefused);
  EXPECT_EQ(effects[0].name, "other.bin");
  EXPECT_EQ(effects[2].name, "snmp.ini");
  // Refusals are decided before the file is touched.
  EXPECT_EQ(file.opens, 0);
}

TEST_F(Fixture, OptionsAfterTheModeAreIgnored) {
  file.content = std::string(600, 'a');
  server.Authorize(kCard, "fw.bin");
  // The literal is split because a digit after \0 would join the octal escape: "\01428" would
  // start with the single character \014. With a block size of 1428 the 600 bytes would fit one
  // packet, so 512 shows the option had no effect.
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
  // Answering repeats would put duplicate blocks on the wire, and each duplicate would draw
  // another acknowledgement.
  Rrq("fw.bin");
  Ack(4);
  Ack(4);
  EXPECT_EQ(sent.size(), before);
  EXPECT_EQ(server.Sessions()[0].block, 5);
}

TEST_F(Fixture, ASilentClientGetsTheBlockFiveTimesAndIsAbandonedAfterFifteenSeconds) {
  file.content.assign(2000, 'q');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  Ack(1);
  ASSERT_EQ(sent.size(), 2u);
  // Block 2 went out on the acknowledgement; ticks 30, 60, 90 and 120 resend it, which makes six
  // packets with block 1. Tick 150 ends the session instead of sending again.
  Tick(149);
  EXPECT_EQ(sent.size(), 6u);  // block 2 at 0, 3, 6, 9 and 12 seconds
  for (std::size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i].Block(), 2);
  EXPECT_EQ(server.Sessions().size(), 1u);
  Tick();
  EXPECT_TRUE(server.Sessions().empty());
  EXPECT_FALSE(file.isOpen);
  EXPECT_EQ(sent.size(), 6u);  // abandoned without a word to the client
  ASSERT_EQ(effects.back().kind, TftpEffect::Abandoned);
  EXPECT_EQ(effects.back().ip, kCard);
  EXPECT_EQ(effects.back().reason, TftpAbandon::ClientSilent);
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
  // The eleventh card gets no packet at all; only the host learns of it.
  EXPECT_EQ(sent.size(), 10u);
  EXPECT_EQ(file.opens, 1);
  ASSERT_EQ(effects.back().kind, TftpEffect::TooManyConnections);
  EXPECT_EQ(effects.back().ip, kCard + 10);
  // The first completes; the second keeps its own place.
  effects.clear();
  // 1500 bytes make three blocks, so the third acknowledgement completes the first card. The
  // second card's acknowledgement falls in between to show that each session counts its own
  // blocks.
  Ack(1, kCard);
  Ack(1, kCard + 1);
  Ack(2, kCard);
  Ack(3, kCard);
  EXPECT_EQ(server.Sessions().size(), 9u);
  EXPECT_EQ(server.Sessions()[0].address, kCard + 1);
  EXPECT_EQ(server.Sessions()[0].block, 2);
  EXPECT_TRUE(file.isOpen);
  using K = TftpEffect::Kind;
  // The last acknowledgement reports Completed alone, with no Progress before it.
  EXPECT_EQ(Named(effects), (std::vector<std::pair<K, std::uint32_t>>{{K::Progress, kCard},
                                                                      {K::Progress, kCard + 1},
                                                                      {K::Progress, kCard},
                                                                      {K::Completed, kCard}}));
}

TEST_F(Fixture, TheOtherChosenNameWaitsWhileAFileIsOpen) {
  file.content = "firmware";
  server.Authorize(kCard, "fw.bin");
  server.Authorize(kCard + 1, "snmp.ini");
  // The single short block stays unacknowledged, which keeps the session and the file open for the
  // next request.
  Rrq("fw.bin");
  Rrq("snmp.ini", "octet", kCard + 1);
  EXPECT_EQ(sent.back().bytes, Refusal(1));
  EXPECT_EQ(server.Sessions().size(), 1u);
}

// Block numbers have 16 bits. A size of 65535 * 512 would need an empty closing block 65536, so it
// is refused, while one byte less ends with 511 bytes in block 65535.
TEST_F(Fixture, FilesThatCannotBeServedAreReportedByKind) {
  struct Case {
    const char* what;
    bool openable;
    std::int64_t fakeSize;
    TftpEffect::Kind kind;
    int refusal;  // 0: no reply at all
  } cases[] = {
      {"cannot be opened", false, -1, TftpEffect::CannotOpen, 0},
      {"its size cannot be had", true, -2, TftpEffect::CannotOpen, 0},
      {"65,535 blocks", true, 65535LL * 512, TftpEffect::FileTooLarge, 3},
  };
  for (const auto& c : cases) {
    sent.clear();
    effects.clear();
    file.content = "x";
    file.openable = c.openable;
    file.fakeSize = c.fakeSize;
    server.Authorize(kCard, "fw.bin");
    Rrq("fw.bin");
    ASSERT_EQ(effects.size(), 1u) << c.what;
    EXPECT_EQ(effects[0].kind, c.kind) << c.what;
    EXPECT_EQ(effects[0].ip, kCard);
    EXPECT_EQ(effects[0].name, "fw.bin");
    if (c.refusal) EXPECT_EQ(sent.at(0).bytes, Refusal(c.refusal)) << c.what;
    else EXPECT_TRUE(sent.empty()) << c.what;
    // A file left open here would keep requests for another name waiting.
    EXPECT_FALSE(file.isOpen);
    EXPECT_TRUE(server.Sessions().empty());
  }
  file.openable = true;
  file.content.assign(512, 'x');
  file.fakeSize = 65535LL * 512 - 1;  // the largest that fits: last block 65535
  sent.clear();
  // There is no new Authorize: the permission given in the last row must outlive the refusal for
  // size.
  Rrq("fw.bin");
  EXPECT_EQ(sent.at(0).Opcode(), 3);
}

// The last block's number must fit 16 bits: the largest file ends with
// block 65,535 of 511 bytes and completes; one byte more would need an
// empty block 65,536 (sent as 0, whose acknowledgement could never match)
// and is refused before a block is sent.
TEST_F(Fixture, TheLargestFileEndsWithBlock65535AndOneByteMoreIsRefused) {
  EXPECT_TRUE(TftpCanServe(kTftpLargestFile));
  EXPECT_FALSE(TftpCanServe(kTftpLargestFile + 1));
  EXPECT_FALSE(TftpCanServe(-1));
  file.content.assign(std::size_t(kTftpLargestFile), 'z');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  EXPECT_EQ(server.BlockCount(), 65534);
  for (int block = 1; block <= 65535; ++block) {
    ASSERT_EQ(sent.back().Opcode(), 3) << block;
    ASSERT_EQ(sent.back().Block(), block);
    ASSERT_EQ(sent.back().DataSize(), block < 65535 ? 512u : 511u);
    sent.clear();
    Ack(block);
  }
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(Count(TftpEffect::Completed), 1);
  EXPECT_TRUE(server.Sessions().empty());

  effects.clear();
  file.content += 'z';  // 65,535 full blocks
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes, Refusal(3));
  EXPECT_EQ(Count(TftpEffect::FileTooLarge), 1);
  EXPECT_TRUE(server.Sessions().empty());
}

// What the command line refuses before any card is told of the file:
// sparse files on both sides of the limit.
TEST(TftpSize, FilesTheServerCannotSendAreNamedWithTheLimit) {
  test::TempDir dir;
  const struct {
    std::int64_t size;
    bool refused;
  } cases[] = {{0, false}, {kTftpLargestFile, false}, {kTftpLargestFile + 1, true}, {40000000, true}};
  for (const auto& c : cases) {
    const std::string path = dir.File(std::to_string(c.size) + ".bin");
    std::ofstream(path).close();
    std::filesystem::resize_file(path, std::uintmax_t(c.size));
    const auto problem = TftpSizeProblem(path);
    EXPECT_EQ(problem.has_value(), c.refused) << c.size;
    if (problem) {
      EXPECT_EQ(*problem, "too large for TFTP: " + std::to_string(c.size) +
                              " bytes, where 512-byte blocks with 16-bit numbers carry 33553919 at most");
    }
  }
  EXPECT_FALSE(TftpSizeProblem(dir.File("none.bin")));  // the other checks say it cannot be opened
}

TEST_F(Fixture, ProgressNamesTheCardAndTheBlockSent) {
  file.content.assign(1600, 'p');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  Ack(1);
  Ack(2);
  std::vector<int> positions;
  for (const auto& e : effects)
    if (e.kind == TftpEffect::Progress && e.ip == kCard) positions.push_back(e.block);
  // Progress carries the block just sent, not the one acknowledged: Ack(1) gives 2. The first
  // block gives none, as it goes out with the request.
  EXPECT_EQ(positions, (std::vector<int>{2, 3}));
}

// A block that cannot be read is no end of file: the transfer ends with an
// ERROR where the client waits for DATA, and is abandoned, never completed.
TEST_F(Fixture, AReadErrorAbandonsTheTransferWithAnError) {
  struct Case {
    const char* what;
    std::int64_t failFrom;  // reads from here fail
    std::size_t shrinkTo;   // or the file is cut to this after open
    int acks;               // blocks acknowledged before the failure shows
    int ticks;
  } cases[] = {
      {"the first block", 0, 0, 0, 0},
      {"block 3, after an acknowledgement", 1024, 0, 2, 0},
      {"block 2, on a resend", -1, 0, 1, 30},
      {"the file cut short after open", -1, 700, 1, 0},
  };
  for (const auto& c : cases) {
    sent.clear();
    effects.clear();
    file.content.assign(2000, 'r');
    file.failFrom = c.failFrom;
    server.Authorize(kCard, "fw.bin");
    Rrq("fw.bin");
    // Must follow the request, which fixes the size at 2000. Block 2 then finds 188 bytes where
    // 512 are due, and sending them would tell the client that the file ended at 700.
    if (c.shrinkTo) file.content.resize(c.shrinkTo);
    for (int b = 1; b <= c.acks; ++b) Ack(b);
    // Set only after the acknowledgement, so block 2 has gone out once. The resend at tick 30
    // reads it from the file again and fails.
    if (c.ticks) file.failFrom = 0;  // the resend fails
    Tick(c.ticks);
    ASSERT_FALSE(sent.empty()) << c.what;
    EXPECT_EQ(sent.back().bytes, std::string("\0\5\0\0\0", 5)) << c.what;
    EXPECT_EQ(sent.back().ip, kCard);
    // Unlike a refusal, this error belongs to a running transfer and goes to the client's transfer
    // port.
    EXPECT_EQ(sent.back().port, 2000) << c.what;
    ASSERT_EQ(effects.back().kind, TftpEffect::Abandoned) << c.what;
    EXPECT_EQ(effects.back().ip, kCard);
    EXPECT_EQ(effects.back().reason, TftpAbandon::ReadError);
    EXPECT_EQ(Count(TftpEffect::Completed), 0) << c.what;
    EXPECT_TRUE(server.Sessions().empty());
    EXPECT_FALSE(file.isOpen);
    EXPECT_FALSE(server.IsAuthorized(kCard, "fw.bin"));
    file.failFrom = -1;
  }
}

TEST_F(Fixture, AFileThatGrowsIsServedOnlyToItsSizeAtOpen) {
  file.content.assign(1000, 'a');
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  // Block 2 could now read a full 512 bytes; it must stop at 488, or the client would take it for
  // a middle block and go on into the new bytes.
  file.content.append(3000, 'b');
  EXPECT_EQ(FetchAll(), std::string(1000, 'a'));
  EXPECT_EQ(Count(TftpEffect::Completed), 1);
}

// The same rules over real files, opened as the socket opens them: served as
// they were at open, whatever happens to them on disk meanwhile.
TEST_F(RealFiles, OnlyRegularFilesAreServedAndOnlyAsTheyWereAtOpen) {
  test::TempDir dir;
  const std::string fw = dir.File("fw.bin");
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // request.
  std::ofstream(fw, std::ios::binary) << std::string(1300, 'f');
  server.Authorize(kCard, "fw.bin");
  paths["fw.bin"] = fw;
  Rrq("fw.bin");
  std::ofstream(fw, std::ios::binary | std::ios::app) << std::string(5000, 'g');
  EXPECT_EQ(FetchAll(), std::string(1300, 'f'));
  EXPECT_EQ(Count(TftpEffect::Completed), 1);

  // Cut short and rewritten while it is served: what was opened goes out,
  // never a mix of old and new bytes.
  sent.clear();
  effects.clear();
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  ASSERT_EQ(::truncate(fw.c_str(), 600), 0);
  std::ofstream(fw, std::ios::binary | std::ios::app) << std::string(900, 'x');
  // The path now holds 600 old bytes and 900 new ones, yet the full 6300 from the time of opening
  // are expected.
  EXPECT_EQ(FetchAll(), std::string(1300, 'f') + std::string(5000, 'g'));
  EXPECT_EQ(Count(TftpEffect::Completed), 1);

  // A pinned file: its bytes, not the path's.
  file.Pin(fw, std::make_shared<const std::string>(700, 'p'));
  sent.clear();
  effects.clear();
  server.Authorize(kCard, "fw.bin");
  Rrq("fw.bin");
  EXPECT_EQ(FetchAll(), std::string(700, 'p'));

  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("dir"));
  // The link must be judged by its target, a device that never runs out of bytes.
  std::filesystem::create_symlink("/dev/zero", dir.File("zero.bin"));
  for (const char* name : {"fifo", "dir", "zero.bin", "missing"}) {
    sent.clear();
    effects.clear();
    paths["fw.bin"] = dir.File(name);
    server.Authorize(kCard, "fw.bin");
    Rrq("fw.bin");  // returns at once, also for a FIFO nobody writes to
    // The client is told nothing; only the host hears of the failure.
    EXPECT_TRUE(sent.empty()) << name;
    ASSERT_EQ(effects.size(), 1u) << name;
    EXPECT_EQ(effects[0].kind, TftpEffect::CannotOpen) << name;
    EXPECT_TRUE(server.Sessions().empty());
  }
}

}  // namespace
}  // namespace corvane
