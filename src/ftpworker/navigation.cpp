// The directory walk: the server's working directory moves one directory at a time, and is
// read back after every move, so that the tree never guesses where the server is.
#include "dirtree/dirrecobj.h"
#include "ftpclient/ftpclient.h"
#include "ftpworker/dirthread.h"
#include "libbits/text.h"
#include "platform/exception.h"

namespace qm {

namespace {

// The limit of the walks the worker starts itself.
constexpr int kWorkerLevels = 40;

} // namespace

void TFTPDirThread::UpdateCurrentNetDir() {
  FCurrentPath = Client().RetrieveCurrentDir();
  // "/pub/" and "/pub" are one directory; a lone "/" stays.
  if (FCurrentPath.size() > 1 && FCurrentPath.back() == FSeparator.load())
    FCurrentPath.pop_back();
}

bool TFTPDirThread::SetMakeDirectory(const std::string &target, bool createIt, int levels) {
  // A section of its own, so that a walk that disconnects is published disconnected.
  return InBusySection([&] {
    FDirDepth = 0;
    const bool reached = SetMakeDirLevel(target, createIt, levels);
    if (!reached)
      Client().Disconnect();
    return reached;
  });
}

void TFTPDirThread::SetDirectory(const std::string &target) {
  InBusySection([&] { SetMakeDirectory(target, false, kWorkerLevels); });
}

void TFTPDirThread::ResetCurrentFTPDir() {
  if (!FDirBox.load())
    return;
  InBusySection([&] {
    // The selected line's object, noted by the busy hand-over just run: a node, or the glyph
    // of the root line (which means one level up).
    const TDirRecObj *node = dynamic_cast<const TDirRecObj *>(FSelectedDir);
    if (!node)
      node = FCurrentDir ? FCurrentDir->Parent() : nullptr;
    if (node) {
      const std::string target = node->Path(); // the walk may discard the node's tree
      SetMakeDirectory(target, false, kWorkerLevels);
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
    } catch (const std::exception &) {
      return false;
    }
    try {
      if (!FRootDir.load()) {
        DiscardTree();
        TDirRecObj *top = nullptr;
        TDirRecObj *start = new TDirRecObj(FCurrentPath, top); // owned by the tree from top
        FTreeTop = top;
        FRootDir = start;
        FSeparator = start->Separator();
      }
      if (!FCurrentDir)
        FCurrentDir = FRootDir.load()->FindExistingBestMatch(FCurrentPath);
      if (!StrEquNoCase(FCurrentDir->Path(), FCurrentPath)) {
        // The server is somewhere else (a new login elsewhere): bring it back to the node.
        Client().ChangeDir(FCurrentDir->Path());
        UpdateCurrentNetDir();
        if (!StrEquNoCase(FCurrentDir->Path(), FCurrentPath))
          throw Exception("Set Directory Out of Step");
      }
      reached = true;
      if (!target.empty() && target != FCurrentDir->Path()) {
        if (target.starts_with(FCurrentDir->Path())) {
          const std::string name = FCurrentDir->OneDirStepRef(target);
          try {
            Client().ChangeDir(name);
          } catch (const std::exception &refusal) {
            if (!createIt)
              throw Exception(std::string("Set Directory Error::") + refusal.what());
            try {
              Client().MakeDir(name); // made, not entered: the next level enters it
            } catch (const std::exception &makeRefusal) {
              throw Exception(std::string("Make Directory Error::") + makeRefusal.what());
            }
          }
          UpdateCurrentNetDir();
          TDirRecObj *node = FCurrentDir->FindFullNameDownLevel(FCurrentPath);
          if (!node) {
            TDirRecObj *anchor = FCurrentDir;
            node = new TDirRecObj(FCurrentPath, anchor); // linked below the current node
          }
          FCurrentDir = node;
        } else {
          Client().ChangeDirUp();
          UpdateCurrentNetDir();
          FCurrentDir = FCurrentDir->Parent();
          if (!FCurrentDir || !StrEquNoCase(FCurrentDir->Path(), FCurrentPath))
            throw Exception("Set Directory Out of Step - Non Matching Change Up");
        }
        if (!FCurrentDir->FileMatchesDirectory(target))
          reached = SetMakeDirLevel(target, createIt, levels);
      }
      if (--FDirDepth < 1)
        ReadFtpDirectoryNames();
      return reached;
    } catch (const std::exception &) {
      // Lost track of the server: the tree goes, the next walk starts one where it is.
      DiscardTree();
      FCurrentPath.clear();
      return reached;
    }
  });
}

void TFTPDirThread::DiscardTree() {
  if (FTreeTop)
    FDiscardedTrees.push_back(FTreeTop);
  FTreeTop = nullptr;
  FRootDir = nullptr;
  FCurrentDir = nullptr;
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
