// Subdirectory nodes made away from the tree and linked into it in one step: a listing of
// 100,000 subdirectories makes its nodes on the worker, and the hand-over only links them.
#include "dirtree/childlist.h"
#include "dirtree/dirrecobj.h"
#include "platform/exception.h"
#include "platform/strings.h"

#include <utility>

namespace qm {

TDirRecObj::TDirRecObj(TDirRecObj &parent, std::string path, std::string name)
    : FParent(&parent), FName(std::move(name)), FPath(std::move(path)),
      FSeparator(parent.FSeparator) {}

TDirRecObj::ChildListState TDirRecObj::ChildrenState() const {
  if (!FChildren)
    return {};
  return {FChildren->stamp, FChildren->nextOrder, FChildren->last};
}

TDirRecObj::NewChildren::NewChildren() = default;

TDirRecObj::NewChildren::NewChildren(NewChildren &&other) noexcept {
  *this = std::move(other);
}

TDirRecObj::NewChildren &TDirRecObj::NewChildren::operator=(NewChildren &&other) noexcept {
  if (this != &other) {
    FreeAll(std::exchange(FFirst, nullptr));
    FParent = other.FParent;
    FFirst = std::exchange(other.FFirst, nullptr);
    FCount = std::exchange(other.FCount, 0);
    FList = std::move(other.FList);
    FBefore = other.FBefore;
  }
  return *this;
}

TDirRecObj::NewChildren::~NewChildren() {
  FreeAll(FFirst); // nodes never linked: nothing to detach them from
}

TDirRecObj::NewChildren TDirRecObj::PrepareChildren(const TStringList &names, int first) const {
  NewChildren made;
  made.FParent = this;
  made.FBefore = ChildrenState();
  // Made at the first new node: this node's lookup with the new nodes added.
  std::unique_ptr<ChildList> list;
  TDirRecObj *last = nullptr;
  for (int i = std::max(first, 0); i < names.Count(); ++i) {
    const std::string &name = names.Strings(i);
    if (name.empty() || name.find(FSeparator) != std::string::npos)
      continue;
    std::string path = ChildPath(name);
    std::string key = ChildList::Key(path, FPath.size());
    if (const ChildList *lookup = list ? list.get() : FChildren.get();
        lookup && lookup->Find(key, path))
      continue;
    if (!list) {
      list = FChildren ? std::make_unique<ChildList>(*FChildren) : std::make_unique<ChildList>();
      list->byKey.reserve(list->byKey.size() + std::size_t(names.Count() - i));
    }
    auto *node = new TDirRecObj(*const_cast<TDirRecObj *>(this), std::move(path), name);
    // Owned by the chain before anything else can fail.
    (last ? last->FNext : made.FFirst) = node;
    last = node;
    ++made.FCount;
    list->Insert(node, key, FSeparator);
    node->FOrder = list->nextOrder++;
    list->last = node;
  }
  made.FList = std::move(list);
  return made;
}

void TDirRecObj::AdoptChildren(NewChildren children) {
  if (!children.FFirst)
    return;
  if (children.FParent != this)
    throw Exception("Adding non compatible New Dir Obbject");
  if (ChildrenState() == children.FBefore) {
    (FChildren ? FChildren->last->FNext : FChild) = std::exchange(children.FFirst, nullptr);
    FChildren = std::move(children.FList);
    return;
  }
  // The list changed since: each node is appended as the constructor would append it.
  while (TDirRecObj *node = children.FFirst) {
    children.FFirst = std::exchange(node->FNext, nullptr);
    if (FindChild(node->FPath)) {
      node->FParent = nullptr;
      delete node;
    } else {
      try {
        AppendChild(*node);
      } catch (...) {
        node->FParent = nullptr;
        delete node;
        throw;
      }
    }
  }
}

} // namespace qm
