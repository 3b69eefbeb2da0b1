// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "cli/Transfer.h"
#include "fleet/TransferJob.h"
#include "fleet/VersionOrder.h"

#include <cstdio>
#include <fstream>

namespace corvane::cli {
namespace {

using corvane::CheckCard;

const char* Name(VersionOrder o) {
  switch (o) {
    case VersionOrder::Older: return "older";
    case VersionOrder::Same: return "same";
    case VersionOrder::Newer: return "newer";
    case VersionOrder::Unordered: return "unordered";
  }
  return "?";
}

VersionOrder Reversed(VersionOrder o) {
  return o == VersionOrder::Older ? VersionOrder::Newer : o == VersionOrder::Newer ? VersionOrder::Older : o;
}

TEST(Preflight, VersionsCompareNumericallyPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    VersionOrder want;  // a against b; b against a is the reverse
  } cases[] = {
      {"1.12", "1.9", VersionOrder::Newer},  // not as text
      {"2", "10", VersionOrder::Older},
      {"1.0.10", "1.0.9", VersionOrder::Newer},
      {"01.07", "1.7", VersionOrder::Same},  // leading zeros count for nothing
      {"1.007b", "1.7b", VersionOrder::Same},
      {"1.00", "1.0", VersionOrder::Same},
      {"1.2", "1.2.0", VersionOrder::Same},  // a missing part is 0
      {"1.2", "1.2.1", VersionOrder::Older},
      {" 1.7 ", "1.7", VersionOrder::Same},  // spaces at the ends
      {"1.2a", "1.2b", VersionOrder::Older},  // text after equal numbers, byte by byte
      {"1.3a", "1.2b", VersionOrder::Newer},  // the number first
      {"2.0rc1", "2.0", VersionOrder::Unordered},  // a pre-release or a later revision: not known
      // Read as the configuration dialog reads them: a letter before the number is no part of it.
      {"v10.00", "v2.10", VersionOrder::Newer},  // not as text ("v1" < "v2")
      {"V3.00", "v2.10", VersionOrder::Newer},   // not as text ("V" < "v")
      {"v2.10", "V2.10", VersionOrder::Same},
      {"v2.05", "2.05", VersionOrder::Same},
      {" V2.9 ", "2.10", VersionOrder::Older},
      {"v1.99", "v2.00", VersionOrder::Older},
      // A letter of revision comes after the bare number, case aside.
      {"2.11", "v2.10a", VersionOrder::Newer},
      {"2.10", "v2.10a", VersionOrder::Older},
      {"2.10a", "2.10A", VersionOrder::Same},
      {"2.10B", "2.10a", VersionOrder::Newer},
      {"1.7b", "1.7", VersionOrder::Newer},
      {"ver2.0", "2.0", VersionOrder::Unordered},  // not one letter: the dialog reads no number either
      {"vv2.0", "2.0", VersionOrder::Unordered},
      {"1.x", "1.2", VersionOrder::Unordered},
      {"beta", "alpha", VersionOrder::Newer},
      {"", "1.0", VersionOrder::Unordered},
      {"", "", VersionOrder::Same},
      {"99999999999999999999.1", "99999999999999999998.7", VersionOrder::Newer},  // beyond any integer type
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Name(CompareVersions(c.a, c.b)), Name(c.want)) << c.a << " vs " << c.b;
    EXPECT_STREQ(Name(CompareVersions(c.b, c.a)), Name(Reversed(c.want))) << c.b << " vs " << c.a;
  }
}

// Each card against the image "QUIVA NMC" 1.7: the line printed and whether
// the card is sent the image, by default and with what allows it.
TEST(Preflight, EachCardAgainstTheImage) {
  const ImageFacts image{"QUIVA NMC", "1.7"};
  const std::optional<CardIdentity> none;
  const std::optional<CardOutcome> kept;
  const MatchRule product{true, false}, older{false, true}, both{true, true}, again{false, false, true};
  struct Case {
    const char* what;
    ImageFacts image;
    std::optional<CardIdentity> card;
    const char* warning;  // by default; nullptr: silent
    std::optional<CardOutcome> leftOut;  // by default
    MatchRule keptWith;   // what keeps a card left out by default
  } cases[] = {
      {"older card", image, CardIdentity{"1.5", "QUIVA NMC"}, nullptr, kept, {}},
      {"model with spaces at its end", image, CardIdentity{"1.6", "QUIVA NMC  "}, nullptr, kept, {}},
      {"same version", image, CardIdentity{"1.7", "QUIVA NMC"},
       "already runs version 1.7; left out (--reinstall sends it)", CardOutcome::SkippedAlreadyAtVersion, again},
      {"same version, zeros", image, CardIdentity{"01.07", "QUIVA NMC"},
       "already runs version 01.07; left out (--reinstall sends it)", CardOutcome::SkippedAlreadyAtVersion, again},
      {"image older than the card", image, CardIdentity{"1.12", "QUIVA NMC"},
       "runs version 1.12, later than the image's 1.7; left out (--allow-older sends it)",
       CardOutcome::SkippedNewerVersion, older},
      {"revision letter after the image's", image, CardIdentity{"1.7b", "QUIVA NMC"},
       "runs version 1.7b, later than the image's 1.7; left out (--allow-older sends it)",
       CardOutcome::SkippedNewerVersion, older},
      {"version not comparable", image, CardIdentity{"1.7rc1", "QUIVA NMC"},
       "runs version 1.7rc1, which cannot be ordered against the image's 1.7; left out (--allow-older sends it)",
       CardOutcome::SkippedUnorderedVersion, older},
      // The downgrades that compared as text went through.
      {"v10.00 against v2.10", ImageFacts{"QUIVA NMC", "v2.10"}, CardIdentity{"v10.00", "QUIVA NMC"},
       "runs version v10.00, later than the image's v2.10; left out (--allow-older sends it)",
       CardOutcome::SkippedNewerVersion, older},
      {"V3.00 against v2.10", ImageFacts{"QUIVA NMC", "v2.10"}, CardIdentity{"V3.00", "QUIVA NMC"},
       "runs version V3.00, later than the image's v2.10; left out (--allow-older sends it)",
       CardOutcome::SkippedNewerVersion, older},
      {"2.11 against v2.10a", ImageFacts{"QUIVA NMC", "v2.10a"}, CardIdentity{"2.11", "QUIVA NMC"},
       "runs version 2.11, later than the image's v2.10a; left out (--allow-older sends it)",
       CardOutcome::SkippedNewerVersion, older},
      {"v2.05 against v2.10a", ImageFacts{"QUIVA NMC", "v2.10a"}, CardIdentity{"v2.05", "QUIVA NMC"}, nullptr, kept, {}},
      {"2.10 against v2.10a", ImageFacts{"QUIVA NMC", "v2.10a"}, CardIdentity{"2.10", "QUIVA NMC"}, nullptr, kept, {}},
      {"V2.10A against v2.10a", ImageFacts{"QUIVA NMC", "v2.10a"}, CardIdentity{"V2.10A", "QUIVA NMC"},
       "already runs version V2.10A; left out (--reinstall sends it)", CardOutcome::SkippedAlreadyAtVersion, again},
      {"ver2.0 against v2.10", ImageFacts{"QUIVA NMC", "v2.10"}, CardIdentity{"ver2.0", "QUIVA NMC"},
       "runs version ver2.0, which cannot be ordered against the image's v2.10; left out (--allow-older sends it)",
       CardOutcome::SkippedUnorderedVersion, older},
      {"other product", image, CardIdentity{"1.5", "QUIVA X"},
       "model QUIVA X differs from the image's product QUIVA NMC; left out (--allow-other-product sends it)",
       CardOutcome::SkippedOtherProduct, product},
      // Another product's versions say nothing: allowing older ones does not let it through.
      {"other product, newer too", image, CardIdentity{"9.0", "QUIVA X"},
       "model QUIVA X differs from the image's product QUIVA NMC; left out (--allow-other-product sends it)",
       CardOutcome::SkippedOtherProduct, both},
      {"model in other case", image, CardIdentity{"1.5", "quiva nmc"},
       "model quiva nmc differs from the image's product QUIVA NMC; left out (--allow-other-product sends it)",
       CardOutcome::SkippedOtherProduct, product},
      {"control byte shown escaped", image, CardIdentity{"1.5", "QUIVA\x1b"},
       "model QUIVA\\x1b differs from the image's product QUIVA NMC; left out (--allow-other-product sends it)",
       CardOutcome::SkippedOtherProduct, product},
      {"no answer", image, none, "did not answer Discover; its model and version are unknown; left out",
       CardOutcome::NoResponse, both},
      // Sent only with --force, and then unchecked: ImageWarning says so once.
      {"unreadable image", ImageFacts{}, CardIdentity{"1.5", "QUIVA X"}, nullptr, kept, {}},
      {"image without a version", ImageFacts{"QUIVA NMC", ""}, CardIdentity{"1.5", "QUIVA NMC"}, nullptr, kept, {}},
      {"unreadable image, no answer", ImageFacts{}, none, nullptr, kept, {}},
  };
  for (const Case& c : cases) {
    const CardCheck byDefault = CheckCard(c.image, c.card, {});
    EXPECT_EQ(byDefault.warning.value_or("(none)"), c.warning ? c.warning : "(none)") << c.what;
    EXPECT_EQ(byDefault.leftOut, c.leftOut) << c.what;
    if (!c.leftOut) continue;
    const CardCheck allowed = CheckCard(c.image, c.card, c.keptWith);
    EXPECT_FALSE(allowed.leftOut) << c.what;
    const std::string warning = c.warning;
    EXPECT_EQ(allowed.warning.value_or("(none)"), warning.substr(0, warning.find("; left out"))) << c.what;
    if (c.keptWith.allowOtherProduct && c.keptWith.allowOlder) continue;
    // The other permission alone does not let it through.
    EXPECT_TRUE(CheckCard(c.image, c.card, {!c.keptWith.allowOtherProduct, !c.keptWith.allowOlder, !c.keptWith.reinstall})
                    .leftOut)
        << c.what;
  }
}

TEST(Preflight, AnUnreadableImageIsSaidOnceAndRefusedUnlessForced) {
  const std::string dir = ::testing::TempDir();
  struct Case {
    const char* name;
    std::string bytes;
    bool exists;
    bool refused;
  } cases[] = {
      {"junk.bin", "123456789", true, true},
      {"image.img", "123456789", true, true},  // not read at all without ".bin"
      {"empty.bin", "", true, true},
      // The file checks name a file that cannot be opened, with their own message.
      {"none.bin", "", false, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::remove(path.c_str());
    if (c.exists) std::ofstream(path, std::ios::binary) << c.bytes;
    const auto refusal = ImageRefusal(path, false);
    EXPECT_EQ(bool(refusal), c.refused) << c.name;
    if (refusal && std::string(c.name).find(".bin") != std::string::npos) {
      EXPECT_EQ(*refusal, path + ": not a correct upgrade file (its product and version cannot be read); "
                          "nothing sent (--force sends it anyway)");
    } else if (refusal) {
      EXPECT_EQ(*refusal, path + ": the name does not contain \".bin\", so it is not read as a firmware "
                          "image; nothing sent (--force sends it anyway)");
    }
    EXPECT_FALSE(ImageRefusal(path, true)) << c.name;
  }
  // A correct image of the header layout passes.
  std::string header(64, '\0');
  header.replace(14, 9, "QUIVA NMC");
  header.replace(30, 5, "01.07");
  const std::string good = dir + "/good.bin";
  std::ofstream(good, std::ios::binary) << header << std::string(1000, '\0');
  EXPECT_FALSE(ImageRefusal(good, false));
}

}  // namespace
}  // namespace corvane::cli
