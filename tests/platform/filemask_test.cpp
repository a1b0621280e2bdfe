#include "platform/filemask.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(FileMask, MatchesWholeNamesWithStarsAndQuestionMarksWithoutRegardToCase) {
  struct Case {
    const char *mask;
    const char *name;
    bool matches;
  };
  const Case cases[] = {
      {"*", "anything", true},
      {"*.txt", "notes.txt", true},
      {"*.txt", "NOTES.TXT", true},
      {"*.txt", "notes.txt.gz", false}, // the whole name must match
      {"*.txt", "txt", false},
      {"*.*", "README", true}, // the familiar spelling of "every name"
      {"*.?", "main.c", true},
      {"*.?", "main.cc", false},
      {"a*b*c", "aXbYbZc", true}, // a star gives back what a later part needs
      {"a*b*c", "aXbYbZ", false},
      {"**", "", true},
      {"?", "", false},
      {"data[1].csv", "data[1].csv", true}, // no character classes
      {"*x", "*ax", true},                  // a star in the name is an ordinary character
      {"*.gif;*.jpg", "photo.JPG", true},
      {"*.gif;*.jpg", "photo.png", false},
      {";;*.c;", "main.c", true}, // empty sub-masks are skipped
      {"", "anything", true},
      {";", "anything", true},
      {"\xc3\xa9*", "\xc3\xa9t\xc3\xa9", true}, // bytes beyond ASCII compare as they are
      {"\xc3\xa9*", "\xc3\x89t\xc3\xa9", false},
      // Blanks around a sub-mask, as people type a list, are not part of it.
      {"*.txt; *.htm", "index.htm", true},
      {" *.txt ;*.htm", "a.txt", true},
      {"*.txt; ", "a.txt", true},
      {" ", "anything", true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.matches) << c.mask << " / " << c.name;
}

TEST(FileMask, PassesEveryNameWithoutAPatternOrWithAStarOrStarDotStar) {
  for (const char *mask : {"", ";", " ; ", "*", "*.*", "*.txt;*.*", "*.gif; * ;*.jpg"})
    EXPECT_TRUE(FileMaskPassesAll(mask)) << mask;
  for (const char *mask : {"*.txt", "*.*x", "a*", "*.txt; *.htm"})
    EXPECT_FALSE(FileMaskPassesAll(mask)) << mask;
}

} // namespace
} // namespace qm
