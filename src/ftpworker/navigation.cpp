// The directory walk: the server's working directory moves one directory at a time, and is
// read back after every move, so that the tree never guesses where the server is.
#include "dirtree/dirrecobj.h"
#include "ftpclient/remoteclient.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/limits.h"
#include "libbits/text.h"
#include "platform/debug.h"
#include "platform/exception.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>

namespace qm {

namespace {

// Whether the target lies below the directory: its path and a separator begin the target
// ('/pub' does not begin '/public'); the root "/" begins every absolute path.
bool PathLiesBelow(const std::string &path, char separator, const std::string &target) {
  return target.size() > path.size() && StartsWithExactly(target, path) &&
         (path == "/" || target[path.size()] == separator);
}

// The path, then each directory above it, deepest first, ending with the root "/" for a path
// that begins with the separator.
std::vector<std::string> PathAndAncestors(const TDirRecObj &tree, const std::string &path) {
  std::vector<std::string> chain{path};
  for (std::string above = tree.GetPathName(path); !above.empty(); above = tree.GetPathName(above))
    chain.push_back(above);
  const std::string root(1, tree.Separator());
  if (chain.back() != root && chain.back().starts_with(root))
    chain.push_back(root);
  return chain;
}

} // namespace

void TFTPDirThread::UpdateCurrentNetDir() {
  FCurrentPath = FKnownServerDir ? *FKnownServerDir : Client().RetrieveCurrentDir();
  FKnownServerDir.reset();
  // "/pub/" and "/pub" are one directory; a lone "/" stays.
  if (FCurrentPath.size() > 1 && FCurrentPath.back() == FSeparator.load())
    FCurrentPath.pop_back();
}

bool TFTPDirThread::SetMakeDirectory(const std::string &target, bool createIt, int levels) {
  const StepScope step(*this, TFTPFailureStep::Walk);
  // A section of its own, so that a walk that disconnects is published disconnected.
  return InBusySection([&] {
    FDirDepth = 0;
    const bool reached = FDirectWalk.load() ? WalkDirect(target, createIt, levels)
                                            : SetMakeDirLevel(target, createIt, levels);
    if (!reached)
      Client().Disconnect();
    return reached;
  });
}

void TFTPDirThread::SetDirectory(const std::string &target) {
  InBusySection([&] { SetMakeDirectory(target, false, kWorkerWalkLevels); });
}

void TFTPDirThread::ResetCurrentFTPDir() {
  if (!FView.load())
    return;
  InBusySection([&] {
    // The selected line's object, noted by the busy hand-over just run: a node, or the glyph
    // of the root line (which means one level up).
    const TDirRecObj *node = dynamic_cast<const TDirRecObj *>(FSelectedDir);
    if (!node)
      node = FCurrentDir ? FCurrentDir->Parent() : nullptr;
    if (node) {
      const std::string target = node->Path(); // the walk may discard the node's tree
      SetMakeDirectory(target, false, kWorkerWalkLevels);
    }
  });
}

bool TFTPDirThread::SetMakeDirLevel(const std::string &target, bool createIt, int levels) {
  return InBusySection([&] {
    bool reached = false;
    if (++FDirDepth > levels || !Client().Connected())
      return false;
    try {
      UpdateCurrentNetDir();
    } catch (const std::exception &error) {
      OutputDebugString(error.what()); // the walk's failures reach no user
      RunRecordFailure(error.what(), FailureOf(error));
      return false;
    }
    try {
      if (!FRootDir.load())
        StartTree(FCurrentPath);
      if (!FCurrentDir)
        FCurrentDir = KnownNodeOf(FCurrentPath);
      if (!StrEquNoCase(FCurrentDir->Path(), FCurrentPath)) {
        // The server is somewhere else (a new login elsewhere): bring it back to the node.
        Client().ChangeDir(FCurrentDir->Path());
        UpdateCurrentNetDir();
        if (!StrEquNoCase(FCurrentDir->Path(), FCurrentPath))
          throw Exception("Set Directory Out of Step");
      }
      reached = true;
      if (!target.empty() && target != FCurrentDir->Path()) {
        bool stepped = true;
        if (PathLiesBelow(FCurrentDir->Path(), FCurrentDir->Separator(), target)) {
          // Empty for the node's own path with a separator after it ('/pub/' at /pub): the
          // target is here. An empty CWD is never sent: pyftpdlib takes it for the login
          // directory, vsftpd refuses it.
          const std::string name = FCurrentDir->OneDirStepRef(target);
          stepped = !name.empty() && StepDown(name, createIt);
        } else {
          StepUp();
        }
        if (stepped && !FCurrentDir->FileMatchesDirectory(target))
          reached = SetMakeDirLevel(target, createIt, levels);
      }
      if (--FDirDepth < 1)
        ReadFtpDirectoryNames();
      return reached;
    } catch (const std::exception &error) {
      LoseTrack(error);
      return reached;
    }
  });
}

void TFTPDirThread::LoseTrack(const std::exception &error) {
  OutputDebugString(error.what());
  RunRecordFailure(error.what(), FailureOf(error));
  DiscardTree();
  FCurrentPath.clear();
}

std::optional<TFTPDirThread::WalkPlan> TFTPDirThread::PlanWalk(const std::string &target,
                                                               int levels) const {
  // Level by level as SetMakeDirLevel goes, each counted as it begins, the server assumed to
  // go where it is sent: up while the target does not lie below, then down.
  WalkPlan plan;
  plan.Turn = FCurrentDir;
  const char separator = FCurrentDir->Separator();
  int level = 1;
  for (;; ++level) {
    if (level > levels)
      return std::nullopt;
    if (target.empty() || target == plan.Turn->Path() ||
        PathLiesBelow(plan.Turn->Path(), separator, target))
      break;
    plan.Turn = plan.Turn->Parent();
    if (!plan.Turn)
      return std::nullopt;
    ++plan.Climbs;
    if (plan.Turn->FileMatchesDirectory(target))
      return plan;
  }
  for (std::string path = plan.Turn->Path(); !target.empty() && target != path; ++level) {
    if (level > levels)
      return std::nullopt;
    // Below path by now: each step enters the next name of the target, so the target goes on
    // after it with a separator, or ends there.
    const std::string name = plan.Turn->StepRefBelow(path, target);
    if (name.empty())
      break;
    path = plan.Turn->ChildPathOf(path, name);
    plan.Descent.push_back(path);
    if (plan.Turn->DirectoryHoldsFile(path, target))
      break;
  }
  return plan;
}

bool TFTPDirThread::WalkDirect(const std::string &target, bool createIt, int levels) {
  std::optional<WalkPlan> plan;
  if (FRootDir.load() && FCurrentDir)
    plan = PlanWalk(target, levels);
  // Nothing to skip (the walk stays, or has no tree to plan in yet), or a walk bound to fail:
  // step by step, which ends as it always did.
  if (!plan || (plan->Climbs == 0 && plan->Descent.empty()))
    return SetMakeDirLevel(target, createIt, levels);
  std::size_t entered = plan->Descent.size();
  for (;;) {
    const std::string &place = entered ? plan->Descent[entered - 1] : plan->Turn->Path();
    if (JumpTo(place))
      break;
    // Refused, or somewhere else (vsftpd names a link's target): the steps find out which, from
    // the current node. Only directories the walk may make are looked for higher up.
    if (!createIt || entered == 0)
      return SetMakeDirLevel(target, createIt, levels);
    if (--entered == 0 && plan->Climbs == 0)
      return SetMakeDirLevel(target, createIt, levels); // the turn is where the walk starts
  }
  try {
    FollowPlan(*plan, entered);
  } catch (const std::exception &error) {
    LoseTrack(error);
    return true; // the server and the tree had agreed: reached, as a level that fails later
  }
  if (entered < plan->Descent.size()) {
    // The levels already walked count against the limit of the steps that make the rest.
    const int walked = plan->Climbs + static_cast<int>(entered);
    return SetMakeDirLevel(target, createIt, levels - walked);
  }
  ReadFtpDirectoryNames();
  return true;
}

bool TFTPDirThread::JumpTo(const std::string &path) {
  try {
    Client().ChangeDir(path);
    UpdateCurrentNetDir();
  } catch (const std::exception &) {
    return false; // the steps that follow meet the refusal, or the lost connection, again
  }
  return FCurrentPath == path;
}

void TFTPDirThread::FollowPlan(const WalkPlan &plan, std::size_t entered) {
  FCurrentDir = plan.Turn;
  for (std::size_t index = 0; index < entered; ++index)
    EnterNode(plan.Descent[index]);
}

void TFTPDirThread::EnterNode(const std::string &path) {
  TDirRecObj *node = FCurrentDir->FindFullNameDownLevel(path);
  if (!node) {
    TDirRecObj *anchor = FCurrentDir;
    node = new TDirRecObj(path, anchor); // linked below the current node
  }
  FCurrentDir = node;
}

bool TFTPDirThread::StepDown(const std::string &name, bool createIt) {
  bool made = false;
  try {
    Client().ChangeDir(name);
  } catch (const std::exception &refusal) {
    // The refusal travels inside, so that the failure's kind is the server's refusal.
    if (!createIt)
      std::throw_with_nested(Exception(std::string("Set Directory Error::") + refusal.what()));
    try {
      Client().MakeDir(name); // made, not entered: the next level enters it
    } catch (const std::exception &makeRefusal) {
      std::throw_with_nested(Exception(std::string("Make Directory Error::") + makeRefusal.what()));
    }
    made = true;
  }
  UpdateCurrentNetDir();
  const std::string asked = made ? FCurrentDir->Path() : FCurrentDir->ChildPath(name);
  if (!StrEquNoCase(FCurrentPath, asked)) {
    // After "CWD dirlink" vsftpd names the link's target ("/pub/linux"), not "/dirlink". The
    // tree follows the server; the way on to the target is unknown from there.
    FCurrentDir = NodeForServerPath(FCurrentPath);
    return false;
  }
  EnterNode(FCurrentPath);
  return true;
}

void TFTPDirThread::StepUp() {
  Client().ChangeDirUp();
  UpdateCurrentNetDir();
  FCurrentDir = FCurrentDir->Parent();
  if (!FCurrentDir || !StrEquNoCase(FCurrentDir->Path(), FCurrentPath))
    throw Exception("Set Directory Out of Step - Non Matching Change Up");
}

void TFTPDirThread::StartTree(const std::string &path) {
  DiscardTree();
  TDirRecObj *top = nullptr;
  TDirRecObj *start = new TDirRecObj(path, top); // owned by the tree from top
  FTreeTop = top;
  FRootDir = start;
  FSeparator = start->Separator();
}

TDirRecObj *TFTPDirThread::KnownNodeOf(const std::string &path) const {
  TDirRecObj &start = *FRootDir.load();
  // The exact node first: the search without regard to case could take '/Docs' for '/docs'.
  if (TDirRecObj *node = start.FindFullNameDownLevel(path))
    return node;
  return start.FindExistingBestMatch(path);
}

TDirRecObj *TFTPDirThread::NodeForServerPath(const std::string &path) {
  if (TDirRecObj *known = FTreeTop->FindFullNameDownLevel(path))
    return known;
  const std::vector<std::string> wanted = PathAndAncestors(*FTreeTop, path);
  const std::vector<std::string> topAndAbove = PathAndAncestors(*FTreeTop, FTreeTop->Path());
  // The deepest directory that holds both the path and the tree.
  const auto meeting =
      std::find_first_of(wanted.begin(), wanted.end(), topAndAbove.begin(), topAndAbove.end());
  if (meeting == wanted.end()) {
    StartTree(path); // nothing in common: the start directory cannot stay
    return FRootDir.load();
  }
  const auto newTop = std::find(topAndAbove.begin(), topAndAbove.end(), *meeting);
  for (auto above = topAndAbove.begin(); above != newTop; ++above) {
    TDirRecObj *anchor = FTreeTop;
    FTreeTop = new TDirRecObj(*std::next(above), anchor); // the old top becomes its child
  }
  TDirRecObj *node = FTreeTop;
  for (auto below = std::make_reverse_iterator(meeting); below != wanted.rend(); ++below) {
    TDirRecObj *child = node->FindChild(*below);
    if (!child) {
      TDirRecObj *anchor = node;
      child = new TDirRecObj(*below, anchor);
    }
    node = child;
  }
  return node;
}

void TFTPDirThread::DiscardTree() {
  if (FTreeTop)
    FDiscardedTrees.push_back(FTreeTop);
  FTreeTop = nullptr;
  FRootDir = nullptr;
  FCurrentDir = nullptr;
  FMergedInto = nullptr;
  FLinkedIn = nullptr;
  FLinkProbe.reset();
}

void TFTPDirThread::FreeDiscardedTrees() {
  if (FDiscardedTrees.empty())
    return;
  for (TDirRecObj *top : FDiscardedTrees)
    delete top;
  FDiscardedTrees.clear();
  FSelectedDir = nullptr; // it may have named a node of those trees
}

} // namespace qm
