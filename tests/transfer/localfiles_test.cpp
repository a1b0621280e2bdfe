// Which server names may become local file names.
#include "transfer/digests.h"
#include "transfer/localfiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

namespace qm {
namespace {

// Checks the helpers that decide which local names a transfer may write and what its partial files
// are called, and the digests taken of local files. LocalChildPath either joins folder and name or
// throws. PartialName builds a name that IsPartialName and IsPartialOf must later recognise, the
// latter by both file name and origin. The tests share no state.
TEST(LocalChildPath, KeepsNamesInsideTheFolderAndRefusesTheRest) {
  struct Case {
    std::string Name;
    std::string Path; // empty: refused
  };
  // The explicit length 3 keeps the zero byte inside the string; without it the name would be just
  // "a".
  const Case cases[] = {
      {"report.txt", "/in/report.txt"},
      {"name with blanks", "/in/name with blanks"},
      {"Grüße ✓", "/in/Grüße ✓"},
      {"..hidden", "/in/..hidden"},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"../up", ""},
      {"a/b", ""},
      {"..\\up", ""},
      {"/etc/passwd", ""},
      {std::string("a\0b", 3), ""},
      {std::string(250, 'x'), "/in/" + std::string(250, 'x')},
      {std::string(256, 'x'), ""}, // longer than a name may be
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Path.empty())
      EXPECT_THROW(LocalChildPath("/in", c.Name), ETransferError);
    else
      EXPECT_EQ(LocalChildPath("/in", c.Name), c.Path);
  }
}

TEST(PartialName, SaysWhatItIsPartOfAndIsNeverTheSameTwice) {
  const std::string origin = "0123456789abcdef";
  // The 250-character name leaves five characters below Linux's NAME_MAX of 255, yet its partial
  // must fit and still match the full name.
  for (const std::string &name : {std::string("big.bin"), std::string(250, 'x')}) {
    SCOPED_TRACE(name.size());
    const std::string partial = PartialName(name, origin);
    EXPECT_LE(partial.size(), std::size_t{NAME_MAX});
    EXPECT_TRUE(IsPartialName(partial));
    EXPECT_TRUE(IsPartialOf(partial, name, origin));
    EXPECT_FALSE(IsPartialOf(partial, name, "fedcba9876543210"));
    EXPECT_NE(PartialName(name, origin), partial);
  }
  // "big.bin" is a prefix of "big.bin2", so the match has to cover the whole name.
  EXPECT_FALSE(IsPartialOf(PartialName("big.bin", origin), "big.bin2", origin));
  EXPECT_TRUE(IsPartialName(".big.bin.qmpart")); // as earlier versions named them
  EXPECT_FALSE(IsPartialOf(".big.bin.qmpart", "big.bin", origin));
  EXPECT_FALSE(IsPartialName("big.qmpart"));
}

TEST(LocalFileDigest, GivesTheKnownValuesOfEachAlgorithm) {
  const std::string path = testing::TempDir() + "/qm-digest-check.txt";
  // The temporary stream closes at the end of this statement, so the nine bytes are in the file
  // before it is read.
  std::ofstream(path, std::ios::binary) << "123456789";
  struct Case {
    const char *Algorithm;
    const char *Hex;
  };
  const Case cases[] = {
      {"SHA-256", "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
      {"SHA-1", "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
      {"MD5", "25f9e794323b453885f5181f1b624d0b"},
      {"CRC32", "cbf43926"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(LocalFileDigest(path, c.Algorithm), c.Hex) << c.Algorithm;
  EXPECT_THROW(LocalFileDigest(path, "SHA-512"), ETransferError);
  std::remove(path.c_str());
}

} // namespace
} // namespace qm
