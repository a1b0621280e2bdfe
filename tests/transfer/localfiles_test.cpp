// Which server names may become local file names.
#include "transfer/localfiles.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

TEST(LocalChildPath, KeepsNamesInsideTheFolderAndRefusesTheRest) {
  struct Case {
    std::string Name;
    std::string Path; // empty: refused
  };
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
      {std::string(250, 'x'), ""}, // its partial name is longer than a name may be
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Path.empty())
      EXPECT_THROW(LocalChildPath("/in", c.Name), ETransferError);
    else
      EXPECT_EQ(LocalChildPath("/in", c.Name), c.Path);
  }
}

} // namespace
} // namespace qm
