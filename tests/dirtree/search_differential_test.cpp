// The searches use a lookup per child list; here they are compared, on random trees, with the
// plain walks through the sibling links that they stand for.

#include "tree_helpers.h"

#include "libbits/text.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

using testing_tree::Tree;

bool ExactPrefix(const std::string &prefix, const std::string &text) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

// The best-match walk one node at a time; it stops where going up would follow going down.
TDirRecObj *WalkBestMatch(TDirRecObj *node, const std::string &wanted, std::size_t nodeCount) {
  if (wanted.empty())
    return node;
  bool descended = false;
  for (std::size_t steps = 0; steps <= 4 * nodeCount; ++steps) {
    const std::string &path = node->Path();
    const char separator = node->Separator();
    TDirRecObj *next = nullptr;
    if (PosNoCase(wanted, path) == 1) {
      if (path.size() == wanted.size())
        return node;
      if (path.find(separator, wanted.size() - 1) != std::string::npos) {
        if (node->Parent() && descended)
          return node->Parent();
        next = node->Parent();
      } else {
        next = node->Next();
      }
    } else if (ExactPrefix(path, wanted) &&
               (wanted[path.size()] == separator || path == std::string(1, separator))) {
      descended = true;
      next = node->Child();
    } else {
      next = node->Next();
    }
    if (!next)
      return node;
    node = next;
  }
  ADD_FAILURE() << "the walk for " << wanted << " does not end";
  return nullptr;
}

TDirRecObj *WalkFullThisLevel(TDirRecObj *node, const std::string &wanted);

TDirRecObj *WalkFullNameDownLevel(TDirRecObj *node, const std::string &wanted) {
  if (node->Path() == wanted)
    return node;
  if (!node->Child() || PosNoCase(node->Path(), wanted) != 1 ||
      node->Path().size() >= wanted.size())
    return nullptr;
  return WalkFullThisLevel(node->Child(), wanted);
}

TDirRecObj *WalkFullThisLevel(TDirRecObj *node, const std::string &wanted) {
  TDirRecObj *found = nullptr;
  if (PosNoCase(node->Path(), wanted) == 1)
    found = node->Path() == wanted ? node : WalkFullNameDownLevel(node, wanted);
  if (!found && node->Next())
    return WalkFullThisLevel(node->Next(), wanted);
  return found;
}

class RandomTrees {
public:
  explicit RandomTrees(unsigned seed) : random_(seed) {}

  std::size_t Below(std::size_t count) {
    return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
  }
  bool Chance(int percent) { return int(Below(100)) < percent; }

  // A short name over few letters, so that names collide, differ only in case, and begin
  // one another.
  std::string Name() {
    static const char letters[] = {'a', 'A', 'b', 'B', 'c'};
    std::string name;
    for (std::size_t length = 1 + Below(3); length > 0; --length)
      name += letters[Below(sizeof letters)];
    return name;
  }

  std::string FlipCase(std::string text) {
    for (char &c : text)
      if (std::isalpha(static_cast<unsigned char>(c)) && Chance(30))
        c = char(c ^ 0x20);
    return text;
  }

  // A path to link at `anchor`: mostly a direct child, sometimes a deeper one, a longer
  // component, another case, or a path above the top.
  std::string NewPath(const TDirRecObj &anchor) {
    const std::string &path = anchor.Path();
    const std::string separator(1, anchor.Separator());
    const std::string joined = path == separator ? path : path + separator;
    switch (Below(10)) {
    case 0:
      return joined + Name() + separator + Name();
    case 1:
      return path + Name();
    case 2:
      return FlipCase(joined + Name());
    case 3:
      return FlipCase(KeepFirst(path, Below(path.size() + 1))); // above, at the top
    case 4:
      return separator + joined + Name(); // a doubled separator at the root
    default:
      return joined + Name();
    }
  }

  // A wanted path near the tree: a node's path, changed a little.
  std::string Wanted(const std::vector<TDirRecObj *> &nodes) {
    std::string path = nodes[Below(nodes.size())]->Path();
    const std::string separator(1, nodes.front()->Separator());
    switch (Below(8)) {
    case 0:
      return FlipCase(path);
    case 1:
      return KeepFirst(path, Below(path.size() + 1)); // ends inside a component
    case 2:
      return path + separator;
    case 3:
      return path + separator + Name();
    case 4:
      return path + Name();
    case 5:
      return path + separator + Name() + separator + Name();
    case 6:
      return separator + Name();
    default:
      return path;
    }
  }

  std::mt19937 &Engine() { return random_; }

private:
  std::mt19937 random_;
};

// Grows a tree by `additions` random links; checks each child list against the order of
// successful additions and that a refused duplicate really is one.
void Grow(Tree &tree, RandomTrees &random, int additions) {
  for (int i = 0; i < additions; ++i) {
    const std::vector<TDirRecObj *> nodes = tree.Preorder();
    TDirRecObj *anchor = nodes[random.Below(nodes.size())];
    const std::string path = random.NewPath(*anchor);
    TDirRecObj *reference = anchor;
    try {
      TDirRecObj *made = new TDirRecObj(path, reference);
      if (made->Parent() == anchor) {
        TDirRecObj *last = anchor->Child();
        while (last->Next())
          last = last->Next();
        ASSERT_EQ(last, made) << path;
      }
    } catch (const std::runtime_error &error) {
      // "Adding existing New Dir Obbject::" new path ">>" existing path: the new path as
      // stored ('//c' at the root is '/c') is the anchor's or one of its children's.
      const std::string message = error.what();
      const std::string prefix = "Adding existing New Dir Obbject::";
      if (message.rfind(prefix, 0) != 0)
        continue;
      const std::string stored = message.substr(prefix.size(), message.find(">>") - prefix.size());
      ASSERT_EQ(message, prefix + stored + ">>" + stored);
      bool duplicate = anchor->Path() == stored;
      for (TDirRecObj *child = anchor->Child(); child; child = child->Next())
        duplicate = duplicate || child->Path() == stored;
      ASSERT_TRUE(duplicate) << message;
    }
  }
}

void CompareSearches(Tree &tree, RandomTrees &random, int queries) {
  const std::vector<TDirRecObj *> nodes = tree.Preorder();
  for (int i = 0; i < queries; ++i) {
    TDirRecObj *from = nodes[random.Below(nodes.size())];
    const std::string wanted = random.Wanted(nodes);
    ASSERT_EQ(from->FindExistingBestMatch(wanted), WalkBestMatch(from, wanted, nodes.size()))
        << "from " << from->Path() << " for " << wanted << "\n"
        << tree.Describe();
    ASSERT_EQ(from->FindFullNameDownLevel(wanted), WalkFullNameDownLevel(from, wanted));
    ASSERT_EQ(from->FindFullThisLevel(wanted), WalkFullThisLevel(from, wanted));
  }
}

TEST(SearchDifferential, RandomDeepTrees) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    RandomTrees random(seed);
    Tree tree(seed % 4 == 0 ? "/" : "/" + random.Name() + "/" + random.Name());
    Grow(tree, random, 150);
    CompareSearches(tree, random, 1500);
  }
}

TEST(SearchDifferential, RandomWideLists) {
  for (unsigned seed = 100; seed < 106; ++seed) {
    RandomTrees random(seed);
    Tree tree("/pub");
    TDirRecObj *pub = tree.Top();
    TStringList batch; // every other list partly made in batches, as a listing makes them
    for (int i = 0; i < 3000; ++i) {
      if (seed % 2 == 1 && i % 3 != 0) {
        batch.Add(random.Name() + random.Name());
        if (batch.Count() == 500) {
          pub->AdoptChildren(pub->PrepareChildren(batch, 0));
          batch.Clear();
        }
        continue;
      }
      TDirRecObj *anchor = pub;
      try {
        new TDirRecObj("/pub/" + random.Name() + random.Name(), anchor);
      } catch (const std::runtime_error &) { // a name that came up before
      }
    }
    Grow(tree, random, 300);
    CompareSearches(tree, random, 3000);
  }
}

TEST(SearchDifferential, AfterFreeingLists) {
  RandomTrees random(7);
  Tree tree("/pub/x");
  Grow(tree, random, 400);
  for (int round = 0; round < 20; ++round) {
    std::vector<TDirRecObj *> nodes = tree.Preorder();
    TDirRecObj *node = nodes[random.Below(nodes.size())];
    if (random.Chance(50) || node == tree.Top())
      node->FreeChildList();
    else
      delete node; // with its following siblings
    Grow(tree, random, 40);
    CompareSearches(tree, random, 300);
  }
}

} // namespace
} // namespace qm
