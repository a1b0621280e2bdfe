// The file mask against short names: every row of the mask table, and how plain names match.
#include "filebox/netfilebox.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

struct MaskCase {
  const char *mask;
  const char *fileName;
  bool matches;
};

class MaskTest : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, MatchMaskDecides) {
  TINetFileBx box;
  box.SetMask(GetParam().mask);
  EXPECT_EQ(box.MatchMask(GetParam().fileName), GetParam().matches)
      << "mask '" << GetParam().mask << "', name '" << GetParam().fileName << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MaskTest,
    testing::Values(MaskCase{"*.txt", "readme.txt", true}, MaskCase{"*.txt", "README.TXT", true},
                    MaskCase{"*.txt", "notes.txt.bak", true}, MaskCase{"*.txt", ".txt", false},
                    MaskCase{"*.txt", "/docs", false}, MaskCase{"*.txt", "/docs.txt", true},
                    MaskCase{"*.htm*", "index.html", true}, MaskCase{"*.h*", "main.cpp", false},
                    MaskCase{"ab*.txt", "abc.txt", true}, MaskCase{"ab*.txt", "ABC.txt", false},
                    MaskCase{"*ab.txt", "cab.txt", false}, MaskCase{"a*.*", "abc", true},
                    MaskCase{"*.", "a.b", true}, MaskCase{"*", "anything", true},
                    MaskCase{"*.gif;*.jpg", "photo.JPG", true},
                    // Sub-masks: a trailing ';' adds nothing; leading ones are skipped.
                    MaskCase{"*.gif;", "photo.jpg", false}, MaskCase{";;*.jpg", "photo.jpg", true},
                    MaskCase{"", "anything", true},
                    // A plain name part names the file, extension included, with regard to case.
                    MaskCase{"Makefile", "Makefile", true}, MaskCase{"Makefile", "makefile", false},
                    MaskCase{"readme.txt", "readme.txt", true},
                    MaskCase{"readme.txt", "readme.doc", false},
                    MaskCase{"readme.txt", "notreadme.txt", false},
                    MaskCase{"pub", "/pub", false}));

} // namespace
} // namespace qm
