#include "tree_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

using testing_tree::Tree;

TEST(GetPathName, ParentPathBySeparator) {
  struct Case {
    std::string treePath, path, expected;
  };
  const Case cases[] = {
      {"/", "/pub/linux/kernel", "/pub/linux"},
      {"/", "/pub", ""},
      {"/", "/", ""},
      {"/", "/pub/linux//", "/pub"},
      {"/", "pub", ""},
      {"/", "", ""},
      {"/", "///", ""},
      {"/", "a\\b", ""},
      {"C:\\x", "C:\\data\\x", "C:\\data"},
      {"C:\\x", "C:\\data", "C:"},
      {"C:\\x", "C:", ""},
      {"C:\\x", "/pub/x", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.treePath).Deepest()->GetPathName(c.path), c.expected) << c.path;
}

TEST(FileMatchesDirectory, DirectlyInTheDirectoryOrTheDirectoryItself) {
  struct Case {
    std::string directory, fileName;
    bool expected;
  };
  const Case cases[] = {
      {"/pub/linux", "/pub/linux/README", true},
      {"/pub/linux", "/PUB/Linux/readme", true},
      {"/pub/linux", "/pub/linux/", true},
      {"/pub/linux", "/pub/linux", false},
      {"/pub/linux", "/pub/linux/a/b", false},
      {"/pub/linux", "", false},
      {"/pub/linux", "/pub/linuxa/b", false},
      {"/", "/README", false},
      {"", "/README", false},
      {"", "/", false},
      {"", "x", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.directory).Deepest()->FileMatchesDirectory(c.fileName), c.expected)
        << c.directory << " holds " << c.fileName;
}

TEST(OneDirStepRef, NextDirectoryOnTheWayDown) {
  struct Case {
    std::string node, target, expected;
  };
  const Case cases[] = {
      {"/pub", "/pub/linux/kernel", "linux"},
      {"/pub", "/pub/linux", "linux"},
      {"/", "/pub/linux", "pub"},
      {"/pub", "/pub", ""},
      {"/pub", "/PUB/linux", ""},
      {"/pub", "/pub/", ""}, // a lone separator after the path: no name
      {"/pub", "/pubx", ""}, // the character after the path is skipped unseen
      {"/pub", "/publ/x", ""},
      {"/pub", "/pub//x", ""},
      {"/", "//x", ""},
      {"/", "/", ""},
      {"/pub", "/usr/pub", ""},
      {"C:\\data", "C:\\data\\x\\y", "x"},
      {"C:\\data", "C:\\data\\x/y", "x/y"},
      {"", "/pub", ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.node).Deepest()->OneDirStepRef(c.target), c.expected)
        << c.node << " -> " << c.target;
}

// '/pub/linux/kernel' with '/pub/linux/docs' added.
class Searches : public ::testing::Test {
protected:
  Searches() { tree.Add("/pub/linux/docs", "/pub/linux"); }
  TDirRecObj *Best(const std::string &from, const std::string &wanted) {
    return tree.Node(from)->FindExistingBestMatch(wanted);
  }
  Tree tree{"/pub/linux/kernel"};
};

TEST_F(Searches, BestMatch) {
  struct Case {
    std::string from, wanted, expected;
  };
  const Case cases[] = {
      {"/pub", "/pub/linux/kernel/old", "/pub/linux/kernel"}, // deepest known node
      {"/pub", "/pub/LINUX", "/pub/linux"},                   // final match without case
      {"/pub", "/PUB/linux", "/pub"},                         // going down needs the case
      {"/pub/linux/kernel", "/pub", "/pub"},                  // up through the parents
      {"/pub/linux/kernel", "/pub/linux/docs", "/pub/linux/docs"},
      {"/pub/linux/kernel", "/pub/lin", "/pub/linux"},
      {"/pub", "/pub/linux/kern", "/pub/linux/docs"}, // ends inside a component: last sibling
      {"/pub", "", "/pub"},
      {"/pub/linux/docs", "", "/pub/linux/docs"},
      {"/pub", "/usr", "/pub"},
      {"/pub", "/pub/linux/kernel/", "/pub/linux/kernel"}, // trailing separator, no children
      {"/pub/linux/kernel", "/usr/x", "/pub/linux/docs"},  // never up without a match
  };
  for (const Case &c : cases)
    EXPECT_EQ(Best(c.from, c.wanted)->Path(), c.expected) << c.from << " for " << c.wanted;
}

// The two inputs on which walking on would never end give the node the walk came down from.
TEST_F(Searches, BestMatchEndsWhereTheWalkWouldCircle) {
  EXPECT_EQ(Best("/pub", "/pub/linux/")->Path(), "/pub/linux");
  EXPECT_EQ(Best("/pub/linux/kernel", "/pub/linux/")->Path(), "/pub/linux");
  EXPECT_EQ(Best("/pub/linux/docs", "/pub/linux/")->Path(), "/pub/linux");
  EXPECT_EQ(Best("/pub", "/pub/")->Path(), "/pub");

  tree.Add("/pub/a/b", "/pub"); // linked below an ancestor that is not its directory
  EXPECT_EQ(Best("/pub", "/pub/a")->Path(), "/pub");
  EXPECT_EQ(Best("/pub/linux", "/pub/a")->Path(), "/pub"); // across, up, down, up again
  EXPECT_EQ(Best("/pub/a/b", "/pub/a")->Path(), "/pub");   // started below: going up is fine
  EXPECT_EQ(Best("/pub", "/pub/a/b/c")->Path(), "/pub/a/b");
}

TEST_F(Searches, FullNameDownLevel) {
  TDirRecObj *pub = tree.Node("/pub");
  EXPECT_EQ(pub->FindFullNameDownLevel("/pub/linux/docs"), tree.Node("/pub/linux/docs"));
  EXPECT_EQ(pub->FindFullNameDownLevel("/pub/LINUX"), nullptr);
  EXPECT_EQ(pub->FindFullNameDownLevel("/pub"), pub);
  EXPECT_EQ(pub->FindFullNameDownLevel("/pub/linux/kernel/x"), nullptr);
  EXPECT_EQ(pub->FindFullNameDownLevel(""), nullptr);
  EXPECT_EQ(tree.Node("/pub/linux/kernel")->FindFullNameDownLevel("/pub/linux/docs"), nullptr);
  EXPECT_EQ(tree.Node("/pub/linux/kernel")->FindFullThisLevel("/pub/linux/docs"),
            tree.Node("/pub/linux/docs"));
  EXPECT_EQ(tree.Node("/pub/linux/docs")->FindFullThisLevel("/pub/linux/kernel"), nullptr);
}

TEST(BestMatch, FirstChildEqualWithoutRegardToCaseWins) {
  Tree tree("/pub");
  TDirRecObj *upper = tree.Add("/pub/Docs", "/pub");
  TDirRecObj *lower = tree.Add("/pub/docs", "/pub");
  EXPECT_EQ(tree.Top()->FindExistingBestMatch("/pub/docs"), upper);
  EXPECT_EQ(tree.Top()->FindFullNameDownLevel("/pub/docs"), lower);
  EXPECT_THROW(tree.Add("/pub/docs", "/pub"), std::runtime_error);
}

// A node whose path differs from the wanted one only in case is not searched below.
TEST(FullName, NotBelowANodeThatDiffersOnlyInCase) {
  Tree tree("/a");
  TDirRecObj *lower = tree.Top();
  TDirRecObj *upper = tree.Add("/A", "/a");
  tree.Add("/a/b", "/a");
  EXPECT_EQ(upper->FindFullNameDownLevel("/a"), nullptr);
  EXPECT_EQ(upper->FindFullThisLevel("/a"), nullptr);
  EXPECT_EQ(upper->FindFullThisLevel("/a/b"), lower->Child());
  EXPECT_EQ(upper->FindExistingBestMatch("/a"), upper);
}

// Children whose path runs on from the parent's name are passed by the walk.
TEST(BestMatch, PastChildrenThatExtendTheParentsName) {
  Tree tree("/pub");
  TDirRecObj *extended = tree.Add("/pubab", "/pub");
  tree.Add("/pub/x", "/pub");
  tree.Add("/pubcd", "/pub");
  for (const char *wanted : {"/pu", "/PUB", "/pub/"})
    EXPECT_EQ(extended->FindExistingBestMatch(wanted), tree.Top()) << wanted;
  EXPECT_EQ(extended->FindExistingBestMatch("/pubc")->Path(), "/pubcd");
}

TEST(BestMatch, FromTheRoot) {
  Tree tree("/");
  tree.Add("//pub", "/");
  tree.Add("//etc", "/");
  EXPECT_EQ(tree.Top()->FindExistingBestMatch("/etc/x")->Path(), "/etc");
  EXPECT_EQ(tree.Top()->FindExistingBestMatch("/")->Path(), "/");
  EXPECT_EQ(tree.Top()->FindExistingBestMatch("/usr")->Path(), "/etc");
}

} // namespace
} // namespace qm
