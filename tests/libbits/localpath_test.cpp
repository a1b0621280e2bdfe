#include "libbits/localpath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace qm {
namespace {

// Local names in the tests are written with a backslash and use the native separator.
std::string Local(std::string text) {
  std::replace(text.begin(), text.end(), '\\', kLocalSeparator);
  return text;
}

TEST(ConcatToFullFileName, JoinsWithExactlyOneSeparator) {
  struct Case {
    std::string directory, name, expected;
  };
  const std::string longName(120, 'n');
  const Case cases[] = {
      {"C:\\temp", "a.txt", "C:\\temp\\a.txt"},
      {"C:\\temp", "\\a.txt", "C:\\temp\\a.txt"},
      {"C:\\temp\\", "a.txt", "C:\\temp\\a.txt"},
      {"C:\\temp\\", "\\a.txt", "C:\\temp\\a.txt"},
      {"C:\\temp\\", "\\\\a.txt", "C:\\temp\\\\a.txt"}, // only the doubled one goes
      {"C:\\", longName, "C:\\" + longName},            // never shortened
      {"C:\\temp", longName, "C:\\temp\\" + longName},
      {"", "a.txt", "a.txt"},
      {"", "\\a.txt", "\\a.txt"},
      {"C:\\temp", "", "C:\\temp"},
      {"C:\\temp\\", "", "C:\\temp\\"},
      {"", "", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ConcatToFullFileName(Local(c.directory), Local(c.name)), Local(c.expected))
        << c.directory << " + " << c.name;
}

TEST(ConcatToFullFileName, TrailingSeparatorOfTheDirectoryNamesTheSameFile) {
  for (std::size_t length : {1, 98, 99, 100, 300}) {
    const std::string name(length, 'x');
    EXPECT_EQ(ConcatToFullFileName(Local("C:\\down"), name),
              ConcatToFullFileName(Local("C:\\down\\"), name));
  }
}

TEST(ConcatToFullFileName, TheOtherSlashIsPartOfTheName) {
  const char other = kLocalSeparator == '/' ? '\\' : '/';
  EXPECT_EQ(ConcatToFullFileName(std::string("d") + other, "x"),
            std::string("d") + other + kLocalSeparator + "x");
}

} // namespace
} // namespace qm
