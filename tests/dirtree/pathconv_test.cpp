/*
 * Converts names between a server directory node and a local directory, in both directions, and
 * checks how a node's path is shortened to fit a width. Each table builds a tree from a path and
 * asks its deepest node. An empty result means that the name does not lie below the given
 * directory or is refused. Local texts pass through a helper that puts in the native separator, so
 * the same tables serve on either kind of platform.
 */
#include "tree_helpers.h"

#include "libbits/localpath.h"
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qm {
namespace {

using testing_tree::Tree;

// Local names in the tests are written with a backslash and use the native separator.
std::string Local(std::string text) {
  // Where the native separator is a backslash this changes nothing; elsewhere each backslash
  // becomes the native one, in the inputs and the expected texts alike.
  std::replace(text.begin(), text.end(), '\\', kLocalSeparator);
  return text;
}

TEST(BuildRelativeLocalPathName, ServerNameBelowTheNodeToLocalName) {
  struct Case {
    std::string node, serverName, localDirectory, expected; // local texts with a backslash
  };
  // What follows the node's path is appended to the local directory with native separators: for
  // '/pub/linux' and '/pub/linux/kernel/README' that is 'kernel\README'. The prefix is compared
  // with case, and trailing separators are dropped. A component that is exactly '..' refuses the
  // whole name, even where it would stay inside, as in 'a/..'; '..x' and 'x..' are ordinary names.
  const Case cases[] = {
      {"/pub/linux", "/pub/linux/kernel/README", "C:\\down", "C:\\down\\kernel\\README"},
      {"/pub/linux", "/pub/linux/kernel/README", "C:\\down\\", "C:\\down\\kernel\\README"},
      {"/pub/linux", "/usr/README", "C:\\down", ""},
      {"/pub/linux", "/PUB/linux/x", "C:\\down", ""},
      {"/", "/pub/x", "C:\\down", "C:\\down\\pub\\x"},
      {"/pub", "/public/x", "C:\\down", "C:\\down\\lic\\x"}, // a plain text prefix
      {"/pub/linux", "/pub/linux", "C:\\down", "C:\\down"},  // the node itself: the directory
      {"/pub/linux", "/pub/linux///", "C:\\down", "C:\\down"},
      {"/pub/linux", "/pub/linux/kernel/README", "", "kernel\\README"},
      {"/pub/linux", "/pub/linux/" + std::string(150, 'n'), "C:\\", "C:\\" + std::string(150, 'n')},
      {"", "x/y", "C:\\down", "C:\\down\\x\\y"},
      // a server name must not lead out of the local directory
      {"/pub/linux", "/pub/linux/../x", "C:\\down", ""},
      {"/pub/linux", "/pub/linux/a/..", "C:\\down", ""},
      {"/pub/linux", "/pub/linux/..", "C:\\down", ""},
      {"/pub/linux", "/pub/linux/..x/x..", "C:\\down", "C:\\down\\..x\\x.."},
      {"/pub/linux", "/pub/linux/./x", "C:\\down", "C:\\down\\.\\x"},
  };
  // The temporary tree lives until the end of the whole statement, so the node from Deepest is
  // still valid while the name is built.
  for (const Case &c : cases)
    EXPECT_EQ(
        Tree(c.node).Deepest()->BuildRelativeLocalPathName(c.serverName, Local(c.localDirectory)),
        Local(c.expected))
        << c.node << " " << c.serverName;
}

TEST(BuildRelativeLocalPathName, BackslashTree) {
  Tree tree("C:\\srv");
  const TDirRecObj &srv = *tree.Deepest();
  EXPECT_EQ(srv.BuildRelativeLocalPathName("C:\\srv\\a\\b", Local("D:\\down")),
            Local("D:\\down\\a\\b"));
  // The '..' rule has to follow the tree's own separator, so here the components are split at
  // backslashes.
  EXPECT_EQ(srv.BuildRelativeLocalPathName("C:\\srv\\a\\..\\..\\x", Local("D:\\down")), "");
}

TEST(BuildRelativeNetPathName, LocalNameBelowTheDirectoryToServerPath) {
  struct Case {
    std::string node, localName, localDirectory, expected; // local texts with a backslash
  };
  // The rest of the local name is joined to the node's path with the node's own separator, without
  // doubling it after '/' or '/pub/'. A node with an empty path acts as the root, so the directory
  // itself gives '/' and not an empty text, which would look like a refusal.
  const Case cases[] = {
      {"/pub/linux", "C:\\down\\kernel\\README", "C:\\down", "/pub/linux/kernel/README"},
      {"/", "C:\\down\\kernel\\README", "C:\\down", "/kernel/README"},
      {"/pub/linux", "D:\\x.txt", "", "/pub/linux/x.txt"},
      {"/pub/linux", "C:\\other\\x", "C:\\down", ""},
      {"/pub/linux", "C:\\down", "C:\\down", "/pub/linux"}, // the directory itself: the node
      {"/pub/linux", "C:\\down\\\\", "C:\\down", "/pub/linux"},
      {"/", "C:\\down", "C:\\down", "/"},
      {"", "C:\\down\\kernel\\README", "C:\\down", "/kernel/README"},
      {"", "C:\\down", "C:\\down", "/"},
      {"/pub/", "C:\\down\\x", "C:\\down", "/pub/x"},
      {"C:\\srv", "C:\\down\\kernel\\README", "C:\\down", "C:\\srv\\kernel\\README"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.node).Deepest()->BuildRelativeNetPathName(Local(c.localName),
                                                               Local(c.localDirectory)),
              c.expected)
        << c.node << " " << c.localName;
}

TEST(MakeFullNetFileName, FilePartInTheNodeDirectory) {
  // The separator that is not native here. It must stay part of the file name, so 'sub' and
  // 'a.txt' are not taken apart at it.
  const std::string other(1, kLocalSeparator == '/' ? '\\' : '/');
  struct Case {
    std::string node, fileName, expected;
  };
  // The file part starts after the last native separator or colon, so the earlier colon in
  // 'D:\x:y\a.txt' plays no part. A name that ends in a separator has an empty file part and gives
  // just the directory, '/pub/'.
  const Case cases[] = {
      {"/pub", Local("C:\\local\\a.txt"), "/pub/a.txt"},
      {"/", "a.txt", "/a.txt"},
      {"/pub", "sub" + other + "a.txt", "/pub/sub" + other + "a.txt"}, // not a delimiter
      {"/pub", "D:a.txt", "/pub/a.txt"},
      {"/pub", Local("D:\\x:y\\a.txt"), "/pub/a.txt"},
      {"", "a.txt", "/a.txt"},
      {"C:\\srv", "x", "C:\\srv\\x"},
      {"/pub", Local("C:\\local\\"), "/pub/"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.node).Deepest()->MakeFullNetFileName(c.fileName), c.expected)
        << c.node << " " << c.fileName;
}

TEST(MinimiseName, FirstCandidateThatFits) {
  const TCanvas canvas{QFont()};
  struct Case {
    std::string path;
    std::vector<std::string> candidates;
  };
  // The candidates stand in the order in which they are tried: the full path, then '...' with ever
  // fewer leading components, then the bare name. For the root the bare name is empty.
  const Case cases[] = {
      {"/pub/linux/kernel",
       {"/pub/linux/kernel", "...pub/linux/kernel", "...linux/kernel", "...kernel", "kernel"}},
      {"C:\\data\\x", {"C:\\data\\x", "...data\\x", "...x", "x"}},
      {"/", {"/", "...", ""}},
      {"/pub", {"/pub", "...pub", "pub"}},
  };
  for (const Case &c : cases) {
    Tree tree(c.path);
    const TDirRecObj &node = *tree.Deepest();
    EXPECT_EQ(node.MinimiseName(1 << 20, canvas), c.path);
    // Nothing with a visible character fits into a width of 0, yet the last candidate is returned
    // all the same, so a caller may get a text wider than asked for.
    EXPECT_EQ(node.MinimiseName(0, canvas), c.candidates.back());
    // Text widths depend on the font, so the limits are measured, not written down. Each
    // candidate's exact width must let it fit, and one pixel less must rule it out.
    for (const std::string &candidate : c.candidates)
      for (int width : {canvas.TextWidth(candidate), canvas.TextWidth(candidate) - 1}) {
        // The first candidate that fits is expected, not the widest. The order matters because
        // '...pub' replaces a single '/' by three dots and can be wider than '/pub'.
        const auto fits =
            std::find_if(c.candidates.begin(), c.candidates.end(),
                         [&](const std::string &text) { return canvas.TextWidth(text) <= width; });
        const std::string expected = fits == c.candidates.end() ? c.candidates.back() : *fits;
        EXPECT_EQ(node.MinimiseName(width, canvas), expected) << c.path << " in " << width;
      }
  }
}

} // namespace
} // namespace qm
