// The file and tree operations: deleting files, removing a directory with everything below it,
// renaming, the existence test and the recursive file listing.
#include "dirtree/dirrecobj.h"
#include "ftpclient/remoteclient.h"
#include "ftpworker/directoryentries.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/limits.h"
#include "platform/debug.h"
#include "platform/exception.h"

#include <algorithm>
#include <optional>

namespace qm {

namespace {

constexpr int kFileUnavailable = 550;
// Listings one request may send: more directories than a tree removal or a recursive listing
// meets in practice, and a bound on a server that shows a directory inside itself.
constexpr int kMaxListingsPerRequest = 2000;

bool NodeLiesBelow(const TDirRecObj &node, const TDirRecObj &ancestor) {
  for (const TDirRecObj *above = node.Parent(); above; above = above->Parent())
    if (above == &ancestor)
      return true;
  return false;
}

// Where path is once from has been renamed to: nothing when path lies outside from (the root
// never moves).
std::optional<std::string> PathAfterMove(const std::string &path, const std::string &from,
                                         const std::string &to, char separator) {
  const bool moves = path == from || (path.starts_with(from) && from.size() > 1 &&
                                      path.size() > from.size() && path[from.size()] == separator);
  if (!moves)
    return std::nullopt;
  return to + path.substr(from.size());
}

std::string TooDeep(const std::string &path, const std::string &start) {
  return path + " lies more than " + std::to_string(kMaxTreeDepth) + " levels below " + start +
         " and was not entered";
}

} // namespace

bool TFTPDirThread::Outermost() const {
  return FBusyCount < 2;
}

bool TFTPDirThread::DeleteSingleFile(const std::string &name) {
  return InBusySection([&] {
    if (!CheckCurrentConnection())
      return false;
    bool deleted = false;
    try {
      Client().Delete(name);
      deleted = true;
      if (Outermost())
        ReadFtpDirectoryNames();
    } catch (const std::exception &error) {
      RunReportFTPErrors(error.what(), FailureOf(error));
    }
    return deleted;
  });
}

void TFTPDirThread::DeleteListOfFilesFile(const TStringList *names) {
  if (!names)
    return;
  InBusySection([&] {
    for (int i = 0; i < names->Count() && !FRequestStopped; ++i)
      DeleteSingleFile(names->Strings(i)); // nested: none of them lists
    ReadFtpDirectoryNames();
  });
}

void TFTPDirThread::DeleteDirectoryRecord(const std::string &path) {
  if (path.empty())
    throw Exception("Remove Directory Error:: no directory given");
  TDirRecObj *const start = FRootDir.load();
  if (!start) {
    // Without a tree nothing tells the start directory, or the root, from any other.
    RunReportFTPErrors("Remove Directory Error:: no directory tree, " + path + " was not removed");
    return;
  }
  // "/pub/" is the directory /pub.
  const std::string dir = WithoutTrailingSeparators(path, Separator());
  TDirRecObj *const node = start->FindFullNameDownLevel(dir);
  // Never the start directory, nor one the tree does not hold (the root lies above the start).
  if (!node || node == start)
    return;
  InBusySection([&] {
    RemoveDirectoryOrLink(dir, *node->Parent());
    // The directory's parent forgets all its subdirectories; its next listing adds the
    // survivors again. The walk then goes back to the current directory, or the deepest one
    // that survives above it.
    TDirRecObj &parent = *node->Parent();
    const bool currentRemoved = FCurrentDir && NodeLiesBelow(*FCurrentDir, parent);
    const std::string stay = currentRemoved ? parent.Path()
                             : FCurrentDir  ? FCurrentDir->Path()
                                            : start->Path();
    ForgetSubdirectories(parent);
    // The removal listed each directory from inside it, so the server is somewhere in the
    // removed tree; vsftpd cannot even name a working directory that is gone (PWD fails).
    try {
      Client().ChangeDir(stay);
    } catch (const std::exception &error) {
      RunReportFTPErrors(error.what(), FailureOf(error));
    }
    SetDirectory(stay);
    if (Outermost())
      ReadFtpDirectoryNames();
  });
}

void TFTPDirThread::RemoveDirectoryOrLink(const std::string &dir, const TDirRecObj &parent) {
  // The tree may hold a link's own path as a directory (pyftpdlib keeps it as the working
  // directory): only the parent's listing tells what the entry is. A link is removed as a
  // link, never entered: entered, its target's files would go.
  const std::string name = LastComponent(dir, Separator());
  if (!MayList(parent.Path()))
    return;
  const DirectoryListing listing = ReadDirectoryEntries(Client(), parent.Path(), Separator());
  const auto entry =
      std::find_if(listing.Entries.begin(), listing.Entries.end(),
                   [&](const DirectoryEntry &candidate) { return candidate.Name == name; });
  if (entry == listing.Entries.end()) {
    const std::string why = !listing.Error.empty() ? listing.Error
                            : listing.CutShort
                                ? "the server cut the listing of " + parent.Path() + " short"
                                : "it is not in the listing of " + parent.Path();
    RunReportFTPErrors("Remove Directory Error:: " + dir + " was not removed: " + why);
    return;
  }
  if (entry->Directory) {
    RemoveTreeLevel(dir, dir, 0);
    return;
  }
  try {
    Client().Delete(dir);
  } catch (const std::exception &error) {
    RunReportFTPErrors(error.what(), FailureOf(error));
  }
}

TFTPDirThread::Removal TFTPDirThread::RemoveTreeLevel(const std::string &dir,
                                                      const std::string &start, int depth) {
  if (depth > kMaxTreeDepth) {
    RunReportFTPErrors("Remove Directory Error:: " + TooDeep(dir, start));
    return Removal::CutOff;
  }
  const char separator = Separator();
  // A listing the server cut short is taken again once what it showed is gone: the entries it
  // left out show then. A round that removes nothing ends the level.
  for (bool whole = false; !whole;) {
    if (!MayList(dir))
      return Removal::CutOff;
    const DirectoryListing listing = ReadDirectoryEntries(Client(), dir, separator);
    if (!listing.Error.empty()) {
      RunReportFTPErrors(listing.Error);
      return Removal::Failed;
    }
    whole = !listing.CutShort;
    int removed = 0;
    bool cutOff = false;
    try {
      for (const DirectoryEntry &entry : listing.Entries) {
        if (FRequestStopped)
          return Removal::CutOff;
        const std::string path = JoinServerPath(dir, entry.Name, separator);
        if (!entry.Directory) {
          Client().Delete(path); // a link too: removed as a link, never entered
          ++removed;
          continue;
        }
        // A failed subdirectory's own level reported it; the walk goes on.
        const Removal subdirectory = RemoveTreeLevel(path, start, depth + 1);
        cutOff = cutOff || subdirectory == Removal::CutOff;
        removed += subdirectory == Removal::Removed;
      }
    } catch (const std::exception &error) {
      RunReportFTPErrors(error.what(), FailureOf(error));
      return Removal::Failed;
    }
    // Above a cut the directories cannot be empty; one report says why.
    if (cutOff)
      return Removal::CutOff;
    if (!whole && removed == 0) {
      RunReportFTPErrors("Remove Directory Error:: the server cut the listing of " + dir +
                         " short, and nothing it showed could be removed; " + dir +
                         " was not removed");
      return Removal::Failed;
    }
  }
  try {
    Client().RemoveDir(dir);
    return Removal::Removed;
  } catch (const std::exception &error) {
    RunReportFTPErrors(error.what(), FailureOf(error));
    return Removal::Failed;
  }
}

void TFTPDirThread::ForgetSubdirectories(TDirRecObj &parent) {
  // On the user-interface thread, which draws the box's lines: those that point at the nodes
  // freed here go with them, before a paint could reach them.
  HandOver([&] {
    TWorkerView *view = FView.load();
    if (const TDirRecObj *shown = view ? view->ShownDir() : nullptr;
        shown && (shown == &parent || NodeLiesBelow(*shown, parent)))
      view->ForgetShownDir(true);
    if (FCurrentDir && NodeLiesBelow(*FCurrentDir, parent))
      FCurrentDir = nullptr;
    FSelectedDir = nullptr;
    FMergedInto = nullptr;
    parent.FreeChildList();
  });
}

void TFTPDirThread::RenameFile(const std::string &pairText) {
  if (const auto names = SplitPair(pairText))
    RenameFile(names->first, names->second);
}

void TFTPDirThread::RenameFile(const std::string &oldName, const std::string &newName,
                               bool replaceExisting) {
  if (!FFTP.load() || newName.empty())
    return;
  InBusySection([&] {
    bool renamed = false;
    try {
      if (!Client().Connected())
        if (const std::string lostPlace = LogInWhereTheUserWas(); !lostPlace.empty())
          throw Exception(lostPlace);
      if (replaceExisting || MayRenameOnto(oldName, newName)) {
        const std::optional<std::string> movedCurrent = CurrentPathAfterRename(oldName, newName);
        Client().Rename(oldName, newName);
        renamed = true;
        // pyftpdlib keeps naming the old path as the working directory, where nothing is now.
        if (movedCurrent)
          Client().ChangeDir(*movedCurrent);
      }
    } catch (const std::exception &error) {
      RunReportFTPErrors(error.what(), FailureOf(error));
    }
    FollowRename(oldName, newName, renamed);
  });
}

void TFTPDirThread::FollowRename(const std::string &oldName, const std::string &newName,
                                 bool renamed) {
  TDirRecObj *const start = FRootDir.load();
  if (!start || !FCurrentDir) {
    // No tree to keep: it starts where the server is.
    DiscardTree();
    SetMakeDirectory("", false, kWorkerWalkLevels);
    return;
  }
  const std::string from = RenamedPath(oldName);
  const std::string to = RenamedPath(newName);
  const std::string current = FCurrentDir->Path();
  std::string stay =
      renamed ? PathAfterMove(current, from, to, Separator()).value_or(current) : current;
  // A walk's target without a separator at its end names a file, and stops above it.
  if (!stay.ends_with(Separator()))
    stay += Separator();
  // The start directory stays the one the user started in, also under a new name, so that the
  // path above the current directory still leads back up to it.
  if (const auto movedStart =
          renamed ? PathAfterMove(start->Path(), from, to, Separator()) : std::nullopt) {
    DiscardTree(); // every node of it named the old path
    try {
      Client().ChangeDir(*movedStart); // the walk starts the new tree where the server is
    } catch (const std::exception &error) {
      RunReportFTPErrors(error.what(), FailureOf(error));
    }
    SetMakeDirectory(stay, false, kWorkerWalkLevels);
    return;
  }
  // A renamed directory's node, and those below it, name the old path: its parent forgets its
  // subdirectories, and the listing adds them again by their names now.
  if (TDirRecObj *renamedNode = FTreeTop->FindFullNameDownLevel(from))
    if (TDirRecObj *parent = renamedNode->Parent())
      ForgetSubdirectories(*parent);
  SetMakeDirectory(stay, false, kWorkerWalkLevels);
}

std::string TFTPDirThread::RenamedPath(const std::string &name) const {
  const char separator = Separator();
  const std::string full = name.starts_with(separator) || !FCurrentDir
                               ? name
                               : JoinServerPath(FCurrentDir->Path(), name, separator);
  return WithoutTrailingSeparators(full, separator);
}

std::optional<std::string> TFTPDirThread::CurrentPathAfterRename(const std::string &oldName,
                                                                 const std::string &newName) const {
  if (!FCurrentDir)
    return std::nullopt;
  return PathAfterMove(FCurrentDir->Path(), RenamedPath(oldName), RenamedPath(newName),
                       Separator());
}

bool TFTPDirThread::MayRenameOnto(const std::string &oldName, const std::string &newName) {
  // Servers replace an existing file on RNTO without a word. Asked of the server, not the
  // box's list: another client may have made the name since. A directory of that name is no
  // file to lose: the server refuses the rename, or the directory it replaces was empty.
  const TYesNoDontKnow exists = FileExists(newName);
  if (exists == TYesNoDontKnow::ynNo)
    return true;
  bool agreed = false;
  HandOver([&] {
    TWorkerView *view = FView.load();
    if (!view || Terminated()) // nobody waits for the answer during teardown
      return;
    try {
      agreed = view->ConfirmReplace(newName);
    } catch (const std::exception &error) {
      OutputDebugString(error.what()); // a handler that fails agrees to nothing
    }
  });
  if (!agreed)
    RunReportFTPErrors("Rename Error:: " + newName +
                       (exists == TYesNoDontKnow::ynYes ? " exists" : " may exist") + ", and " +
                       oldName + " was not renamed onto it");
  return agreed;
}

TYesNoDontKnow TFTPDirThread::FileExists(const std::string &name) {
  // "No" is what the server says of a missing file; a server out of reach says nothing.
  if (name.empty() || !CheckCurrentConnection())
    return TYesNoDontKnow::ynDontKnow;
  try {
    // In binary mode, which the login sets: proftpd and pyftpdlib refuse SIZE in ASCII mode.
    // A file of size 0 exists.
    Client().Size(name);
    return TYesNoDontKnow::ynYes;
  } catch (const EFTPReplyError &refusal) {
    if (refusal.Code() == kFileUnavailable) // 550: no such file, which is the answer
      return TYesNoDontKnow::ynNo;
    RunReportFTPErrors(refusal.what(), FailureOf(refusal));
  } catch (const std::exception &error) {
    RunReportFTPErrors(error.what(), FailureOf(error));
  }
  return TYesNoDontKnow::ynDontKnow;
}

TYesNoDontKnow TFTPDirThread::ReadAllFilesInNetDirectory(const std::string &pairText,
                                                         TStringList *target, int levels,
                                                         int maxFiles) {
  if (!FFTP.load())
    return TYesNoDontKnow::ynDontKnow;
  const auto pair = SplitPair(pairText);
  if (!pair || !target)
    return TYesNoDontKnow::ynDontKnow;
  if (pair->first.empty())
    throw Exception("Read All Files Error:: no directory given");
  const bool complete = CollectFiles(pair->first, pair->first, *target, levels, maxFiles, 0);
  ReturnToCurrentDir(); // each directory was listed from inside it
  return complete ? TYesNoDontKnow::ynYes : TYesNoDontKnow::ynNo;
}

bool TFTPDirThread::CollectFiles(const std::string &dir, const std::string &start,
                                 TStringList &target, int levels, int maxFiles, int depth) {
  if (levels < 0 || target.Count() > maxFiles)
    return false; // cut off by the levels or the number of files
  if (depth > kMaxTreeDepth) {
    RunReportFTPErrors("Read All Files Error:: " + TooDeep(dir, start));
    return false;
  }
  if (!MayList(dir))
    return false;
  const char separator = Separator();
  const std::string listed = dir.back() == separator ? dir : dir + separator;
  const DirectoryListing listing =
      ReadDirectoryEntries(Client(), WithoutTrailingSeparators(dir, separator), separator);
  bool complete = listing.Error.empty() && !listing.CutShort;
  if (!listing.Error.empty())
    RunReportFTPErrors(listing.Error); // the walk goes on with what was received
  else if (listing.CutShort)
    RunReportFTPErrors("Read All Files Error:: the server cut the listing of " + listed +
                       " short; the files it left out are missing from the answer");
  for (const DirectoryEntry &entry : listing.Entries) {
    const std::string path = listed + entry.Name;
    if (!entry.Directory)
      target.Add(path);
    else if (!CollectFiles(path, start, target, levels - 1, maxFiles, depth + 1))
      complete = false;
  }
  return complete;
}

void TFTPDirThread::ReturnToCurrentDir() {
  if (!FCurrentDir || !Client().Connected())
    return;
  const std::string path = FCurrentDir->Path();
  try {
    Client().ChangeDir(path);
  } catch (const std::exception &error) {
    // Left elsewhere, the next relative name would act there: the next request logs in anew
    // and goes back first, or reports why it cannot.
    Client().Disconnect();
    RunReportFTPErrors("Connection Error:: could not go back to " + path + " (" + error.what() +
                           ")",
                       FailureOf(error));
  }
}

bool TFTPDirThread::MayList(const std::string &dir) {
  if (FRequestStopped)
    return false;
  if (++FListingsOfRequest <= kMaxListingsPerRequest)
    return true;
  StopRequest("it would list more than " + std::to_string(kMaxListingsPerRequest) +
              " directories; " + dir + " and what follows were not listed");
  return false;
}

void TFTPDirThread::AnswerExistence() {
  const std::string &name = FCurrentAction->FParam;
  const TYesNoDontKnow exists = FileExists(name);
  TStringList &answer = ClearedResultList();
  answer.Add(name);
  answer.Add(exists == TYesNoDontKnow::ynYes  ? kFileExistsAnswer
             : exists == TYesNoDontKnow::ynNo ? kFileMissingAnswer
                                              : kFileExistenceUnknownAnswer);
  RunReturnProcedure();
}

void TFTPDirThread::AnswerAllFiles() {
  const TFTPCompActionList &request = *FCurrentAction;
  TStringList &answer = ClearedResultList();
  FListAllResult =
      ReadAllFilesInNetDirectory(request.FParam, &answer, request.FLevels, request.FMaxFiles);
  RunReturnProcedure();
}

} // namespace qm
