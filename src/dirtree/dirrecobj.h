#pragma once

#include "platform/object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qm {

class TBitmap;
class TCanvas;
class TStringList;

// One known directory of an FTP server, keyed by its full path as the server spells it. The
// nodes of a tree own each other: a node owns its next sibling and its first child, so the one
// who holds the top of a tree owns all of it. Every node of a tree uses the same separator,
// '/' or '\'.
//
// Links are changed only by the operations below, which keep each child list and its lookup in
// step. Freeing a node frees its following siblings and all their descendants, and clears the
// link that pointed to it (the parent's first child, or the previous sibling's next).
//
// The tree has no lock: it is used by one thread at a time (the worker, or the user-interface
// thread while the worker waits for a hand-over).
class TDirRecObj : public TObject {
public:
  // With a nil `node`: starts a new tree from `path` and all its ancestors ('/pub/linux' makes
  // '/pub/linux' below '/pub'), returns the top through `node`; the new node itself is the
  // deepest one and belongs to the tree. With a node of a tree: links the new node into that
  // tree, below `node` (as its last child) or above it (when `node` is a top whose path begins
  // with the new one); `node` is left unchanged. Throws qm::Exception, leaving the tree as it
  // was, when the path does not fit there.
  TDirRecObj(const std::string &path, TDirRecObj *&node);
  ~TDirRecObj() override;

  TDirRecObj *Next() const { return FNext; }
  TDirRecObj *Child() const { return FChild; }
  TDirRecObj *Parent() const { return FParent; }
  const std::string &Name() const { return FName; }
  const std::string &Path() const { return FPath; }
  char Separator() const { return FSeparator; }
  // Glyph the directory box draws the node with; not owned.
  TBitmap *Glyph() const { return FGlyph; }
  void SetGlyph(TBitmap *glyph) { FGlyph = glyph; }

  // Appends a node made for this node's child list (its parent already set to this node) at
  // the end of the list; returns it. Throws when a child with exactly that path exists, or when
  // the node does not belong in this list (already linked elsewhere, or without a parent).
  TDirRecObj *AddObjToList(TDirRecObj *newObj);
  // Frees every child (and their descendants): the list is rebuilt from the next listing.
  void FreeChildList();

  // One state of the child list, which any append or free changes: what was read from the list
  // holds while the state is the same.
  struct ChildListState {
    std::uint64_t list = 0; // which lookup (none without children)
    std::uint64_t appended = 0;
    const TDirRecObj *last = nullptr;
    bool operator==(const ChildListState &) const = default;
  };
  ChildListState ChildrenState() const;

  // Subdirectory nodes made, with their lookup, by a thread that may only read the tree (the
  // worker while the user-interface thread draws), to be linked by the one that may change it
  // in one step. Owns its nodes until they are linked.
  class NewChildren;
  // Nodes for the names from index `first` on that no child has yet (compared exactly), in
  // order; a name given twice makes one node. A name that is empty or holds the separator names
  // no subdirectory and makes none.
  NewChildren PrepareChildren(const TStringList &names, int first) const;
  // Appends them after the last child: in constant time while the child list is as it was when
  // they were prepared, otherwise one by one, dropping those whose path a child has by now (a
  // name whose node was there when they were prepared, and went since, makes none).
  void AdoptChildren(NewChildren children);
  // The child whose path is exactly `path` ('/pub/Docs' is not '/pub/docs'), or nil; found
  // without walking the list.
  TDirRecObj *FindChild(const std::string &path) const;

  // Parent directory of `path` by this tree's separator: trailing separators are dropped, then
  // everything from the last separator on; empty for a path directly below the root or without
  // a separator.
  std::string GetPathName(const std::string &path) const;
  // Whether `fileName` lies directly in this directory, or (ending with a separator) is it.
  bool FileMatchesDirectory(const std::string &fileName) const;
  // The node of `wanted`, or the deepest known node on the way to it; never nil. A miss can
  // also end on the last child of the deepest matching directory: callers compare the path.
  TDirRecObj *FindExistingBestMatch(const std::string &wanted);
  // The node whose path is exactly `wanted`, among this node and its descendants; or nil. Each
  // level's candidates come from its lookup, so the time does not grow with the list's length.
  TDirRecObj *FindFullNameDownLevel(const std::string &wanted);
  // The same over this node, its following siblings and all their descendants.
  TDirRecObj *FindFullThisLevel(const std::string &wanted);
  // Name of the next directory to enter on the way down to `target`; empty when none.
  std::string OneDirStepRef(const std::string &target) const;
  // Path of the subdirectory `name` of this directory: one separator between, none added
  // after the root "/".
  std::string ChildPath(const std::string &name) const;
  // The three answers above for another directory of this tree, which may have no node yet:
  // a walk plans its way down before the server has shown the directories exist.
  bool DirectoryHoldsFile(const std::string &directory, const std::string &fileName) const;
  std::string StepRefBelow(const std::string &directory, const std::string &target) const;
  std::string ChildPathOf(const std::string &directory, const std::string &name) const;

  // Local file name below `localDirectory` for a server name below this node; empty when the
  // name does not lie below the node or climbs out of it with "..".
  std::string BuildRelativeLocalPathName(const std::string &serverName,
                                         const std::string &localDirectory) const;
  // Server path below this node for a local name below `localDirectory`; empty when the name
  // does not lie below that directory.
  std::string BuildRelativeNetPathName(const std::string &localName,
                                       const std::string &localDirectory) const;
  // Server path of a file (its local directory and drive dropped) in this node's directory.
  std::string MakeFullNetFileName(const std::string &fileName) const;
  // This node's path, its leading components replaced by "..." until it is at most
  // `maxWidth` pixels wide in the canvas's font; at last the bare name, even if wider.
  std::string MinimiseName(int maxWidth, const TCanvas &canvas) const;

private:
  struct ChildList;
  // A child made for `parent`'s list but not linked into it.
  TDirRecObj(TDirRecObj &parent, std::string path, std::string name);

  void LinkTo(TDirRecObj &node);
  void AppendChild(TDirRecObj &child);
  TDirRecObj *NextStopOrLast(const TDirRecObj &after, const std::string &wanted) const;
  // `first` and those of its following siblings whose path begins `wanted` without regard to
  // case, the last of them first.
  static std::vector<TDirRecObj *> BeginningsFrom(TDirRecObj &first, const std::string &wanted);
  void DetachFromParent();
  static void FreeAll(TDirRecObj *node);

  TDirRecObj *FNext = nullptr;
  TDirRecObj *FChild = nullptr;
  TDirRecObj *FParent = nullptr;
  std::string FName;
  std::string FPath;
  TBitmap *FGlyph = nullptr;
  char FSeparator = '/';
  // Lookup over the child list and its last child; nil while there are no children.
  std::unique_ptr<ChildList> FChildren;
  // Rank in the parent's child list: children are only ever appended, so ranks grow along it.
  std::uint64_t FOrder = 0;
};

class TDirRecObj::NewChildren {
public:
  NewChildren();
  NewChildren(NewChildren &&other) noexcept;
  NewChildren &operator=(NewChildren &&other) noexcept;
  ~NewChildren();
  int Count() const { return FCount; }

private:
  friend class TDirRecObj;
  const TDirRecObj *FParent = nullptr;
  TDirRecObj *FFirst = nullptr; // the chain of new nodes, through their next links
  int FCount = 0;
  std::unique_ptr<ChildList> FList; // the parent's lookup with the new nodes added
  ChildListState FBefore;           // the parent's child list when they were prepared
};

} // namespace qm
