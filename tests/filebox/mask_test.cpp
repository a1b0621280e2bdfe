// The file mask against short names: wildcard patterns, lists of them, and directories.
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

// Each sub-mask is a wildcard pattern matched against the whole name without regard to case;
// directories pass every mask. The rows marked "was" changed from what the mask once gave.
INSTANTIATE_TEST_SUITE_P(
    Table, MaskTest,
    testing::Values(MaskCase{"*.txt", "readme.txt", true}, MaskCase{"*.txt", "README.TXT", true},
                    MaskCase{"*.txt", "notes.txt.bak", false}, // was a match
                    MaskCase{"*.txt", ".txt", true},           // was no match
                    MaskCase{"*.txt", "/docs", true},          // a directory; was no match
                    MaskCase{"*.txt", "/docs.txt", true}, MaskCase{"*.htm*", "index.html", true},
                    MaskCase{"*.h*", "main.cpp", false}, MaskCase{"ab*.txt", "abc.txt", true},
                    MaskCase{"ab*.txt", "ABC.txt", true},                          // was no match
                    MaskCase{"*ab.txt", "cab.txt", true},                          // was no match
                    MaskCase{"a*.*", "abc", false},                                // was a match
                    MaskCase{"a*.*", "abc.d", true}, MaskCase{"*.", "a.b", false}, // was a match
                    MaskCase{"*", "anything", true}, MaskCase{"*.gif;*.jpg", "photo.JPG", true},
                    MaskCase{"*e.txt", "readme.txt", true}, // was no match
                    MaskCase{"a*b*c", "axbyc", true},
                    MaskCase{"a*b*c", "apple", false},           // was a match
                    MaskCase{"*.txt; *.htm", "index.htm", true}, // was no match
                    MaskCase{"?.txt", "a.txt", true}, MaskCase{"?.txt", "ab.txt", false},
                    // Sub-masks: a trailing ';' adds nothing; leading ones are skipped.
                    MaskCase{"*.gif;", "photo.jpg", false}, MaskCase{";;*.jpg", "photo.jpg", true},
                    MaskCase{"", "anything", true},
                    // A plain name names the file, extension included.
                    MaskCase{"Makefile", "Makefile", true},
                    MaskCase{"Makefile", "makefile", true}, // was no match
                    MaskCase{"readme.txt", "readme.txt", true},
                    MaskCase{"readme.txt", "readme.doc", false},
                    MaskCase{"readme.txt", "notreadme.txt", false},
                    MaskCase{"pub", "/pub", true})); // a directory; was no match

} // namespace
} // namespace qm
