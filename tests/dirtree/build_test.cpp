/*
 * Builds directory trees from paths and checks their shape, the refusals and the freeing of nodes.
 * Constructing a node with a null reference makes a whole new tree including the ancestors, while
 * a reference to an existing node links the new one below it, or above it when it is the top.
 * Expected shapes are written as the text of Describe: one line per node in preorder, indented by
 * two spaces per level, with the path followed by the name in brackets. Refusals are compared by
 * message, and the tree is described again afterwards to show that it was left alone.
 */
#include "tree_helpers.h"

#include "platform/exception.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qm {
namespace {

using testing_tree::kPubTree;
using testing_tree::Tree;

// The message of the exception that `action` throws; empty when it throws none.
std::string ThrownMessage(const std::function<void()> &action) {
  // An empty result stands for 'nothing was thrown', so the case tables can hold the expected
  // message or an empty text. Exceptions that do not derive from Exception are not caught and fail
  // the test.
  try {
    action();
  } catch (const Exception &error) {
    return error.what();
  }
  return {};
}

TEST(NewTree, AllAncestorsFromTheDeepestUp) {
  struct Case {
    std::string path;
    char separator;
    std::string topPath;
    std::string tree;
  };
  // The name of a top node is its path without the first character, whatever that is: 'pub' gives
  // 'ub' and 'C:' gives ':'. Trailing separators do not start a further level, so '/pub/linux//'
  // makes two nodes, the lower one named 'linux//'.
  const Case cases[] = {
      {"/pub/linux/kernel", '/', "/pub", kPubTree},
      {"C:\\data\\x", '\\', "C:", "C: [:]\n  C:\\data [data]\n    C:\\data\\x [x]\n"},
      {"/", '/', "/", "/ []\n"},
      {"pub", '/', "pub", "pub [ub]\n"},
      {"C:\\a/b", '/', "C:\\a", "C:\\a [:\\a]\n  C:\\a/b [b]\n"}, // a slash makes a '/' tree
      {"/pub/", '/', "/pub/", "/pub/ [pub/]\n"},
      {"//a", '/', "/", "/ []\n  //a [a]\n"},
      {"/pub/linux//", '/', "/pub", "/pub [pub]\n  /pub/linux// [linux//]\n"},
      {"", '/', "", " []\n"},
  };
  for (const Case &c : cases) {
    // A null top asks for a new tree. The constructor sets it to the uppermost ancestor, while new
    // returns the node for the full path; for '/' both are the same node.
    TDirRecObj *top = nullptr;
    TDirRecObj *made = new TDirRecObj(c.path, top);
    EXPECT_EQ(made->Path(), c.path);
    EXPECT_EQ(made->Separator(), c.separator) << c.path;
    EXPECT_EQ(top->Path(), c.topPath);
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(top->Next(), nullptr);
    // Deleting the top frees the nodes below it too, so the made node must not be deleted
    // separately.
    delete top;
  }
  for (const Case &c : cases)
    EXPECT_EQ(Tree(c.path).Describe(), c.tree) << c.path;
}

TEST(NewTree, AncestorThatLosesItsDoubledSeparatorDoesNotFit) {
  TDirRecObj *top = nullptr;
  EXPECT_EQ(ThrownMessage([&] { new TDirRecObj("//a/b", top); }),
            "Creating non matching Directory");
  // The constructor throws before the caller's reference is set, so the caller is left with null
  // and has nothing to free.
  EXPECT_EQ(top, nullptr);
}

TEST(LinkNode, BelowAndAboveAndTheFourRefusals) {
  struct Case {
    std::string path, anchor;
    std::string error; // empty when the node is linked
    std::string tree;  // the tree afterwards
  };
  const std::string added = "/pub [pub]\n  /pub/linux [linux]\n    /pub/linux/kernel [kernel]\n";
  // Above or below is decided without regard to case, but a duplicate must match exactly. So
  // '/PUB/x' goes below '/pub', and '/PUB' goes above it as a node of its own, while '/pub' at
  // '/pub' is refused. A path that is the anchor's own or leads up to it is accepted only at the
  // top: '/pub/linux' already has a parent, so '/pub' cannot be put above it.
  const Case cases[] = {
      {"/pub/linux/docs", "/pub/linux", "", added + "    /pub/linux/docs [docs]\n"},
      {"/pub/LINUX/Kernel", "/pub/linux", "", added + "    /pub/LINUX/Kernel [Kernel]\n"},
      {"/PUB/x", "/pub", "", added + "  /PUB/x [x]\n"},
      // not the parent directory: linked below the anchor all the same
      {"/pub/linux/a/b", "/pub", "", added + "  /pub/linux/a/b [b]\n"},
      {"/pub/linux/kernel", "/pub/linux",
       "Adding existing New Dir Obbject::/pub/linux/kernel>>/pub/linux/kernel", kPubTree},
      {"/pub/linux", "/pub", "Adding existing New Dir Obbject::/pub/linux>>/pub/linux", kPubTree},
      {"/usr", "/pub/linux", "Creating non matching Directory", kPubTree},
      {"", "/pub", "Creating non matching Directory", kPubTree},
      {"/pub", "/pub/linux", "Creating upper dir which exists", kPubTree},
      {"/pub/linux", "/pub/linux", "Creating upper dir which exists", kPubTree},
      {"/PUB/LINUX", "/pub/linux/kernel", "Creating upper dir which exists", kPubTree},
      // the same directory above the top would be a second node for it
      {"/pub", "/pub", "Adding existing New Dir Obbject::/pub>>/pub", kPubTree},
      {"/", "/pub", "",
       "/ []\n  /pub [pub]\n    /pub/linux [linux]\n"
       "      /pub/linux/kernel [kernel]\n"},
      {"/PUB", "/pub", "",
       "/PUB [PUB]\n  /pub [pub]\n    /pub/linux [linux]\n"
       "      /pub/linux/kernel [kernel]\n"},
  };
  for (const Case &c : cases) {
    // Each case starts from a fresh tree, so that the links made by one case cannot turn a later
    // one into a duplicate.
    Tree tree("/pub/linux/kernel");
    EXPECT_EQ(ThrownMessage([&] { tree.Add(c.path, c.anchor); }), c.error) << c.path;
    EXPECT_EQ(tree.Describe(), c.tree) << c.path << " at " << c.anchor;
  }
}

TEST(LinkNode, RootAboveTheTopThenANameAppendedToTheRoot) {
  Tree tree("/pub");
  TDirRecObj *pub = tree.Top();
  TDirRecObj *reference = pub;
  TDirRecObj *root = new TDirRecObj("/", reference);
  EXPECT_EQ(reference, pub); // the caller's reference still holds '/pub'
  EXPECT_EQ(root->Name(), "");
  EXPECT_EQ(pub->Parent(), root);
  // Joining the path '/', a separator and a name gives '//etc'. Below the root this is stored with
  // a single separator, so that later searches for '/etc' find it.
  TDirRecObj *etc = new TDirRecObj("//etc", root);
  EXPECT_EQ(etc->Path(), "/etc");
  EXPECT_EQ(etc->Name(), "etc");
  EXPECT_EQ(pub->Next(), etc);
  EXPECT_EQ(tree.Describe(), "/ []\n  /pub [pub]\n  /etc [etc]\n");
}

TEST(LinkNode, ChildrenStayInTheOrderTheyWereAdded) {
  Tree tree("/pub");
  for (const char *name : {"b", "a", "C", "c", "a1"})
    tree.Add(std::string("/pub/") + name, "/pub");
  std::string names;
  // The list is neither sorted nor folded by case: 'C' and 'c' are two nodes, and each new one
  // goes to the end. The refusal of a second 'c' below shows that only an equal path is a
  // duplicate.
  for (TDirRecObj *child = tree.Top()->Child(); child; child = child->Next())
    names += child->Name() + " ";
  EXPECT_EQ(names, "b a C c a1 ");
  EXPECT_EQ(ThrownMessage([&] { tree.Add("/pub/c", "/pub"); }),
            "Adding existing New Dir Obbject::/pub/c>>/pub/c");
}

TEST(AddObjToList, RefusesNodesThatDoNotBelongInTheList) {
  Tree tree("/pub/linux/kernel");
  tree.Add("/pub/linux/docs", "/pub/linux");
  Tree other("/usr");
  TDirRecObj *pub = tree.Node("/pub");
  TDirRecObj *linux = tree.Node("/pub/linux");
  TDirRecObj *kernel = tree.Node("/pub/linux/kernel");
  TDirRecObj *docs = tree.Node("/pub/linux/docs");
  struct Case {
    TDirRecObj *list, *added;
    std::string error;
  };
  const Case cases[] = {
      {pub, docs, "Adding non compatible New Dir Obbject"},        // a child of another node
      {pub, other.Top(), "Adding non compatible New Dir Obbject"}, // the top of another tree
      {pub, nullptr, "Adding non compatible New Dir Obbject"},
      {linux, linux, "Adding existing New Dir Obbject::/pub/linux>>/pub/linux"},
      {linux, kernel, "Adding existing New Dir Obbject::/pub/linux/kernel>>/pub/linux/kernel"},
      // called on a later sibling: the node is in the list already, before it
      {docs, kernel, "Adding existing New Dir Obbject::/pub/linux/kernel>>/pub/linux/kernel"},
  };
  // Both trees are described again after the refusals, because a refused node must stay where it
  // was, including the top of the other tree.
  const std::string before = tree.Describe();
  for (const Case &c : cases)
    EXPECT_EQ(ThrownMessage([&] { c.list->AddObjToList(c.added); }), c.error);
  EXPECT_EQ(tree.Describe(), before);
  EXPECT_EQ(other.Describe(), "/usr [usr]\n");
}

// Nodes prepared for a child list and adopted give the tree that linking them one by one gives,
// also when the list changed between the two steps (for names that had no node when prepared).
TEST(PreparedChildren, AsLinkedOneByOneAlsoWhenTheListChangedMeanwhile) {
  // The plain reference for the batch functions. Empty names, names holding the tree's separator
  // and names that already have a node are skipped. The lookup runs anew for each name and so sees
  // the nodes linked just before: from 'b', 'a', 'b' only the first 'b' is linked, while 'A' and
  // 'B' become nodes of their own.
  const auto linkOneByOne = [](TDirRecObj &parent, const TStringList &names) {
    for (int i = 0; i < names.Count(); ++i) {
      const std::string &name = names.Strings(i);
      if (name.empty() || name.find(parent.Separator()) != std::string::npos ||
          parent.FindChild(parent.ChildPath(name)))
        continue;
      // The constructor takes a reference to a pointer, which the address of the parent cannot
      // bind to directly, hence the separate variable.
      TDirRecObj *anchor = &parent;
      new TDirRecObj(parent.ChildPath(name), anchor);
    }
  };
  struct Case {
    std::string path;
    std::vector<std::string> existing, names;
    std::function<void(TDirRecObj &)> meanwhile;
  };
  const auto nothing = [](TDirRecObj &) {};
  // What is a separator depends on the tree: 'y\z' is skipped under 'C:\data' while 'p/q' is an
  // ordinary name there. In the cases with a change in between, adoption must go by the list as it
  // is by then. With 'a' and 'c' present, 'd' and 'b' prepared and 'b' linked meanwhile, the
  // result is a, c, b, d. Deleting 'c' also takes 'e', which leaves a, d, f.
  const Case cases[] = {
      {"/pub", {}, {"b", "a", "b", "", "x/y", "A", "B"}, nothing},
      {"/pub", {"a", "c"}, {"c", "d", "C", "a"}, nothing},
      {"/", {"pub"}, {"etc", "pub", "Pub"}, nothing},
      {"C:\\data", {}, {"x", "y\\z", "p/q"}, nothing},
      {"/pub",
       {"a", "c"},
       {"d", "b"},
       [](TDirRecObj &parent) {
         TDirRecObj *anchor = &parent;
         new TDirRecObj("/pub/b", anchor);
       }},
      {"/pub", {"a", "c"}, {"b", "d"}, [](TDirRecObj &parent) { parent.FreeChildList(); }},
      {"/pub",
       {"a", "c", "e"},
       {"d", "f"},
       [](TDirRecObj &parent) { delete parent.Child()->Next(); }},
      {"/pub",
       {"a"},
       {"b"},
       [](TDirRecObj &parent) {
         parent.FreeChildList();
         TDirRecObj *anchor = &parent;
         new TDirRecObj("/pub/a", anchor); // the same count and order as before
       }},
  };
  for (const Case &c : cases) {
    Tree prepared(c.path), reference(c.path);
    TStringList names;
    for (const std::string &name : c.existing)
      names.Add(name);
    linkOneByOne(*prepared.Deepest(), names);
    linkOneByOne(*reference.Deepest(), names);
    names.Clear();
    // The leading entry is passed over by the start index 1 given to PrepareChildren; the
    // reference loop starts at 0, so the entry is deleted before it runs.
    names.Add("skipped");
    for (const std::string &name : c.names)
      names.Add(name);
    TDirRecObj::NewChildren children = prepared.Deepest()->PrepareChildren(names, 1);
    // The change falls between preparing and adopting in the one tree and before any linking in
    // the other. Equal results therefore mean that adopting acts as if the names were linked only
    // at that moment.
    c.meanwhile(*prepared.Deepest());
    prepared.Deepest()->AdoptChildren(std::move(children));
    c.meanwhile(*reference.Deepest());
    names.Delete(0);
    linkOneByOne(*reference.Deepest(), names);
    EXPECT_EQ(prepared.Describe(), reference.Describe()) << c.path;
    // Describe shows the links between the nodes; this loop shows in addition that adopted nodes
    // can be found by path from the top.
    for (const TDirRecObj *node : reference.Preorder()) {
      const TDirRecObj *found = prepared.Top()->FindFullNameDownLevel(node->Path());
      ASSERT_NE(found, nullptr) << node->Path();
      EXPECT_EQ(found->Path(), node->Path());
    }
  }
  // Prepared and never adopted, they go with their holder.
  Tree tree("/pub");
  TStringList names;
  names.Add("a");
  // The holder is a temporary that ends with this statement, so its one node is already gone when
  // the tree is described.
  EXPECT_EQ(tree.Top()->PrepareChildren(names, 0).Count(), 1);
  EXPECT_EQ(tree.Describe(), "/pub [pub]\n");
}

TEST(FreeNodes, ChildListGoesAndCanBeRebuilt) {
  Tree tree("/pub/linux/kernel");
  tree.Add("/pub/linux/docs", "/pub/linux");
  tree.Add("/pub/linux/docs/old", "/pub/linux/docs");
  tree.Add("/pub/linux/src", "/pub/linux");
  TDirRecObj *linux = tree.Node("/pub/linux");
  linux->FreeChildList();
  EXPECT_EQ(linux->Child(), nullptr);
  EXPECT_EQ(linux->FindFullNameDownLevel("/pub/linux/docs"), nullptr);
  EXPECT_EQ(linux->FindExistingBestMatch("/pub/linux/kernel"), linux);
  // The two are added in the opposite order to before. Neither is refused as a duplicate and the
  // new order holds, so nothing of the freed list was kept.
  tree.Add("/pub/linux/src", "/pub/linux");
  tree.Add("/pub/linux/kernel", "/pub/linux");
  EXPECT_EQ(tree.Describe(), "/pub [pub]\n  /pub/linux [linux]\n    /pub/linux/src [src]\n"
                             "    /pub/linux/kernel [kernel]\n");
  linux->FreeChildList(); // twice, and on a node without children
  linux->FreeChildList();
  EXPECT_EQ(tree.Describe(), "/pub [pub]\n  /pub/linux [linux]\n");
}

TEST(FreeNodes, ANodeTakesItsFollowingSiblingsAndClearsTheLinkToIt) {
  Tree tree("/pub");
  for (const char *name : {"a", "b", "c", "d"})
    tree.Add(std::string("/pub/") + name, "/pub");
  tree.Add("/pub/c/x", "/pub/c");
  // This takes 'c', 'd' and the child '/pub/c/x' as well, so a caller who wants to remove a single
  // node in the middle of a list cannot simply delete it.
  delete tree.Node("/pub/b");
  EXPECT_EQ(tree.Node("/pub/a")->Next(), nullptr);
  EXPECT_EQ(tree.Top()->FindFullNameDownLevel("/pub/c/x"), nullptr);
  EXPECT_EQ(tree.Top()->FindExistingBestMatch("/pub/d"), tree.Node("/pub/a")); // the last child
  tree.Add("/pub/d", "/pub");
  tree.Add("/pub/b", "/pub");
  EXPECT_EQ(tree.Describe(), "/pub [pub]\n  /pub/a [a]\n  /pub/d [d]\n  /pub/b [b]\n");
}

TEST(FreeNodes, HugeChildListAndDeepChainWithoutRecursion) {
  // Large enough that one stack frame per sibling or per level could exhaust the stack, so freeing
  // and searching have to go by loops.
  constexpr int kCount = 100000;
  Tree wide("/pub");
  TDirRecObj *pub = wide.Top();
  for (int i = 0; i < kCount; ++i) {
    TDirRecObj *anchor = pub;
    new TDirRecObj("/pub/d" + std::to_string(i), anchor);
  }
  TDirRecObj *grandchild = wide.Add("/pub/d7/x", "/pub/d7");
  EXPECT_EQ(pub->FindFullNameDownLevel("/pub/d7/x"), grandchild);
  pub->FreeChildList();
  EXPECT_EQ(pub->Child(), nullptr);

  // Linking above a top whose path differs only in case stacks nodes with short paths.
  TDirRecObj *top = nullptr;
  new TDirRecObj("/a", top);
  // The case alternates because a path equal to the top's would be refused as existing. The chain
  // grows from '/a' to '/A' above it, '/a' above that, and so on, up to 100001 levels.
  for (int i = 0; i < kCount; ++i) {
    // The constructor leaves the reference at the old top, so the new top has to be taken from the
    // result of new.
    TDirRecObj *previous = top;
    top = new TDirRecObj(i % 2 ? "/a" : "/A", previous);
  }
  EXPECT_EQ(top->FindFullNameDownLevel("/a/b"), nullptr); // looks all the way down
  delete top;
}

} // namespace
} // namespace qm
