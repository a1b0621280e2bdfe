#include "dirtree/childlist.h"
#include "dirtree/dirrecobj.h"
#include "libbits/text.h"

#include <algorithm>
#include <vector>

namespace qm {

namespace {

// What the best-match search does at one node.
enum class Step { Found, Up, Down, Across };

// Whether `path` holds the separator at character `position` (counted from 1) or after it.
bool SeparatorFromCharacter(const std::string &path, char separator, std::size_t position) {
  return path.find(separator, position - 1) != std::string::npos;
}

bool IsRoot(const std::string &path, char separator) {
  return path.size() == 1 && path[0] == separator;
}

Step StepAt(const TDirRecObj &node, const std::string &wanted) {
  const std::string &path = node.Path();
  const char separator = node.Separator();
  if (StartsWithNoCase(path, wanted)) { // the wanted path lies at or above the node
    if (path.size() == wanted.size())
      return Step::Found;
    // A separator from the wanted path's last character on means the wanted path ends above
    // the node's last component; otherwise it ends inside it and a sibling may match.
    return SeparatorFromCharacter(path, separator, wanted.size()) ? Step::Up : Step::Across;
  }
  // Going down needs the node's path exactly, up to a separator of the wanted path.
  if (StartsWithExactly(wanted, path) &&
      (wanted[path.size()] == separator || IsRoot(path, separator)))
    return Step::Down;
  return Step::Across;
}

} // namespace

TDirRecObj *TDirRecObj::FindExistingBestMatch(const std::string &wanted) {
  if (wanted.empty())
    return this;
  TDirRecObj *node = this;
  bool descended = false;
  for (;;) {
    switch (StepAt(*node, wanted)) {
    case Step::Found:
      return node;
    case Step::Up:
      if (!node->FParent)
        return node;
      // Up again after going down would lead back to the node the search came down from, and
      // round for ever: for a wanted path with a trailing separator ('/pub/linux/' when
      // '/pub/linux' has children), or for a child linked below an ancestor that is not its
      // directory ('/pub/a' when '/pub' holds '/pub/a/b'). That node is the deepest one on
      // the way.
      if (descended)
        return node->FParent;
      node = node->FParent;
      break;
    case Step::Down:
      if (!node->FChild)
        return node;
      descended = true;
      node = node->FChild;
      break;
    case Step::Across:
      if (!node->FNext)
        return node;
      node = node->FParent->NextStopOrLast(*node, wanted); // only children have siblings
      break;
    }
  }
}

// The first child after `after` at which the best-match search does more than move on to the
// next sibling, or the last child when there is none: where walking the list would stop.
TDirRecObj *TDirRecObj::NextStopOrLast(const TDirRecObj &after, const std::string &wanted) const {
  // Every child's path begins with this node's path without regard to case.
  if (!StartsWithNoCase(wanted, FPath) && !StartsWithNoCase(FPath, wanted))
    return FChildren->last; // so no child's path begins the wanted one or is begun by it
  const std::string key = ChildList::Key(wanted, FPath.size());
  if (key.empty() || key == std::string(1, FSeparator)) {
    // The wanted path is this one, a beginning of it, or it with a separator: every child below
    // it stops the walk, so the walk itself soon ends.
    for (TDirRecObj *child = after.FNext; child; child = child->FNext)
      if (StepAt(*child, wanted) != Step::Across)
        return child;
    return FChildren->last;
  }

  TDirRecObj *stop = nullptr;
  auto consider = [&](auto first, auto end) {
    for (; first != end; ++first) {
      TDirRecObj *child = first->second;
      if (child->FOrder > after.FOrder && (!stop || child->FOrder < stop->FOrder) &&
          StepAt(*child, wanted) != Step::Across)
        stop = child;
    }
  };
  const ChildList &children = *FChildren;
  // Found: the child's path is the wanted one without regard to case.
  auto [same, sameEnd] = children.byKey.equal_range(key);
  consider(same, sameEnd);
  // Up: the wanted path begins the child's path and a separator follows from the wanted path's
  // last character on; beyond the key's first character that makes a deep child.
  auto deep = children.deepByKey.lower_bound(key);
  auto deepEnd = deep;
  while (deepEnd != children.deepByKey.end() && deepEnd->first.starts_with(key))
    ++deepEnd;
  consider(deep, deepEnd);
  // Down: the child's path is the wanted path up to one of its separators. Only a first child
  // (a top adopted from above) can be as short as this node's path.
  for (std::size_t length = FPath.size() + 1; length < wanted.size(); ++length)
    if (wanted[length] == FSeparator) {
      auto [below, belowEnd] = children.byKey.equal_range(key.substr(0, length - FPath.size()));
      consider(below, belowEnd);
    }
  return stop ? stop : children.last;
}

TDirRecObj *TDirRecObj::FindFullNameDownLevel(const std::string &wanted) {
  if (FPath == wanted)
    return this;
  if (!FChild || !StartsWithNoCase(wanted, FPath) || FPath.size() >= wanted.size())
    return nullptr;
  return FChild->FindFullThisLevel(wanted);
}

TDirRecObj *TDirRecObj::FindFullThisLevel(const std::string &wanted) {
  // Depth first, as the walk through the siblings goes, but only through the nodes whose path
  // begins the wanted one without regard to case, which each level's lookup names. The levels
  // still to finish wait on a stack instead of in recursion; each holds its nodes last first.
  std::vector<std::vector<TDirRecObj *>> levels;
  levels.push_back(BeginningsFrom(*this, wanted));
  while (!levels.empty()) {
    if (levels.back().empty()) {
      levels.pop_back();
      continue;
    }
    TDirRecObj *node = levels.back().back();
    levels.back().pop_back();
    if (node->FPath == wanted)
      return node;
    if (node->FChild && node->FPath.size() < wanted.size())
      levels.push_back(BeginningsFrom(*node->FChild, wanted));
  }
  return nullptr;
}

std::vector<TDirRecObj *> TDirRecObj::BeginningsFrom(TDirRecObj &first, const std::string &wanted) {
  std::vector<TDirRecObj *> found;
  const TDirRecObj *parent = first.FParent;
  if (!parent || !parent->FChildren) { // a top, which has no siblings
    for (TDirRecObj *node = &first; node; node = node->FNext)
      if (StartsWithNoCase(wanted, node->FPath))
        found.push_back(node);
    std::reverse(found.begin(), found.end());
    return found;
  }
  // Every child's path begins with the parent's without regard to case, so a child's path
  // begins the wanted one exactly when its key begins the rest of the wanted path, folded.
  if (!StartsWithNoCase(wanted, parent->FPath))
    return found;
  const std::string rest = ChildList::Key(wanted, parent->FPath.size());
  const auto &byKey = parent->FChildren->byKey;
  for (std::size_t length = 0; length <= rest.size(); ++length) {
    auto [it, end] = byKey.equal_range(rest.substr(0, length));
    for (; it != end; ++it)
      if (it->second->FOrder >= first.FOrder)
        found.push_back(it->second);
  }
  std::sort(found.begin(), found.end(),
            [](const TDirRecObj *a, const TDirRecObj *b) { return a->FOrder > b->FOrder; });
  return found;
}

} // namespace qm
