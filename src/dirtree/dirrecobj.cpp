#include "dirtree/dirrecobj.h"

#include "dirtree/childlist.h"
#include "libbits/text.h"
#include "platform/exception.h"

#include <utility>

namespace qm {

namespace {

const char kAddingExisting[] = "Adding existing New Dir Obbject::";
const char kAddingNonCompatible[] = "Adding non compatible New Dir Obbject";
const char kUpperDirExists[] = "Creating upper dir which exists";
const char kNonMatching[] = "Creating non matching Directory";

Exception AddingExisting(const std::string &newPath, const std::string &existingPath) {
  return Exception(kAddingExisting + newPath + ">>" + existingPath);
}

// A path with a slash anywhere makes a '/' tree; otherwise a backslash makes a '\' tree.
char SeparatorOfNewTree(const std::string &path) {
  if (path.find('/') == std::string::npos && path.find('\\') != std::string::npos)
    return '\\';
  return '/';
}

// The name follows the parent path and one separator; without a separator in the path the
// parent path is empty and the first character is dropped all the same ('C:' is named ':').
std::string NameBelow(const std::string &path, const std::string &parentPath) {
  return DropFirst(path, parentPath.size() + 1);
}

} // namespace

TDirRecObj::TDirRecObj(const std::string &path, TDirRecObj *&node) : FPath(path) {
  if (node) {
    LinkTo(*node);
    return;
  }
  FSeparator = SeparatorOfNewTree(path);
  std::string parentPath = GetPathName(path);
  FName = NameBelow(path, parentPath);
  TDirRecObj *top = this;
  try {
    for (; !parentPath.empty(); parentPath = GetPathName(parentPath)) {
      TDirRecObj *above = new TDirRecObj(parentPath, top);
      top = above;
    }
  } catch (...) {
    // The ancestors made so far go; this node itself is released by the failing new.
    if (top != this) {
      DetachFromParent();
      delete top;
    }
    throw;
  }
  node = top;
}

void TDirRecObj::LinkTo(TDirRecObj &node) {
  FSeparator = node.FSeparator;
  const std::string parentPath = GetPathName(FPath);
  FName = NameBelow(FPath, parentPath);
  // A name appended to the root "/" with a separator ('//etc') is stored as '/etc'.
  if (parentPath == std::string(1, FSeparator))
    FPath = DropFirst(FPath, 1);

  if (StartsWithNoCase(node.FPath, FPath)) { // the node lies at or below the new one
    if (node.FParent)
      throw Exception(kUpperDirExists);
    // The same directory above itself would be a second node for it.
    if (node.FPath == FPath)
      throw AddingExisting(FPath, node.FPath);
    AppendChild(node);
    node.FParent = this;
    return;
  }
  if (!StartsWithNoCase(FPath, node.FPath))
    throw Exception(kNonMatching);
  // The node need not be the new one's parent directory: it becomes its parent whatever lies
  // between.
  FParent = &node;
  node.AddObjToList(this);
}

TDirRecObj *TDirRecObj::AddObjToList(TDirRecObj *newObj) {
  if (!newObj)
    throw Exception(kAddingNonCompatible);
  TDirRecObj &added = *newObj;
  if (added.FPath == FPath)
    throw AddingExisting(added.FPath, FPath);
  // Called on the parent or on one of its children. A node without a parent is the top of a
  // tree that someone else owns; as a sibling it would be owned twice.
  TDirRecObj *parent = added.FParent;
  if (!parent || (parent != this && parent != FParent))
    throw Exception(kAddingNonCompatible);
  // The whole list is checked, so a node already in the list is refused too.
  if (const TDirRecObj *same = parent->FindChild(added.FPath))
    throw AddingExisting(added.FPath, same->FPath);
  parent->AppendChild(added);
  return newObj;
}

void TDirRecObj::AppendChild(TDirRecObj &child) {
  if (!FChildren)
    FChildren = std::make_unique<ChildList>();
  // The only step that can fail, before anything is linked.
  FChildren->Insert(&child, ChildList::Key(child.FPath, FPath.size()), FSeparator);
  child.FOrder = FChildren->nextOrder++;
  (FChildren->last ? FChildren->last->FNext : FChild) = &child;
  FChildren->last = &child;
}

TDirRecObj *TDirRecObj::FindChild(const std::string &path) const {
  return FChildren ? FChildren->Find(ChildList::Key(path, FPath.size()), path) : nullptr;
}

TDirRecObj::~TDirRecObj() {
  if (FParent)
    DetachFromParent();
  FreeAll(std::exchange(FChild, nullptr));
  FreeAll(std::exchange(FNext, nullptr));
}

void TDirRecObj::FreeChildList() {
  delete FChild;
}

// This node and its following siblings leave the parent's list.
void TDirRecObj::DetachFromParent() {
  TDirRecObj &parent = *std::exchange(FParent, nullptr);
  if (parent.FChild == this) {
    parent.FChild = nullptr;
    parent.FChildren.reset();
    return;
  }
  TDirRecObj *before = parent.FChild;
  while (before->FNext != this)
    before = before->FNext;
  before->FNext = nullptr;
  parent.FChildren->last = before;
  for (const TDirRecObj *gone = this; gone; gone = gone->FNext)
    parent.FChildren->Erase(gone, parent.FPath.size(), parent.FSeparator);
}

// Frees a node with everything reachable through its child and next links, without recursion
// and without extra memory: while the node has a child, the child takes its place with the node
// hung behind it as its next, so the structure turns into one chain freed node by node.
void TDirRecObj::FreeAll(TDirRecObj *node) {
  while (node) {
    if (TDirRecObj *child = node->FChild) {
      node->FChild = child->FNext;
      child->FNext = node;
      node = child;
    } else {
      TDirRecObj *next = std::exchange(node->FNext, nullptr);
      node->FParent = nullptr; // its whole list goes too: nothing to detach from
      delete node;
      node = next;
    }
  }
}

std::string TDirRecObj::GetPathName(const std::string &path) const {
  const std::size_t kept = path.find_last_not_of(FSeparator);
  if (kept == std::string::npos)
    return {};
  const std::size_t last = path.rfind(FSeparator, kept);
  return last == std::string::npos ? std::string() : path.substr(0, last);
}

bool TDirRecObj::FileMatchesDirectory(const std::string &fileName) const {
  return DirectoryHoldsFile(FPath, fileName);
}

std::string TDirRecObj::OneDirStepRef(const std::string &target) const {
  return StepRefBelow(FPath, target);
}

std::string TDirRecObj::ChildPath(const std::string &name) const {
  return ChildPathOf(FPath, name);
}

bool TDirRecObj::DirectoryHoldsFile(const std::string &directory,
                                    const std::string &fileName) const {
  if (fileName.empty())
    return false;
  const std::string holder = fileName.back() == FSeparator
                                 ? KeepFirst(fileName, fileName.size() - 1)
                                 : GetPathName(fileName);
  return StrEquNoCase(holder, directory);
}

std::string TDirRecObj::StepRefBelow(const std::string &directory,
                                     const std::string &target) const {
  if (!StartsWithExactly(target, directory) || directory.size() >= target.size())
    return {};
  // The character after the directory's path is taken for a separator without looking at it;
  // the root "/" is followed by the name itself.
  const std::size_t before = directory == "/" ? 1 : directory.size() + 1;
  const std::string rest = DropFirst(target, before);
  return KeepFirst(rest, rest.find(FSeparator));
}

std::string TDirRecObj::ChildPathOf(const std::string &directory, const std::string &name) const {
  if (directory == std::string(1, FSeparator))
    return directory + name;
  return directory + FSeparator + name;
}

} // namespace qm
