#pragma once

#include "ftpclient/errors.h"
#include "ftpclient/remoteclient.h"
#include "ftpclient/remoteentry.h"
#include "ftpclient/tlssettings.h"
#include "ftpworker/actions.h"
#include "ftpworker/directoryentries.h"
#include "ftpworker/workerview.h"
#include "platform/strings.h"
#include "platform/thread.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace qm {

class TDirRecObj;
class TRemoteClientSet;

// The background worker of one directory box: it holds the client of its protocol, the request
// queue, the tree of server directories seen so far and the listing of the current directory,
// carries out one request at a time, and hands its state to its view (the box) on the
// user-interface thread, through TWorkerView alone.
//
// Thread contract:
// - User-interface thread: PushList, SetServer, Host/User/Password/Connected, the hand-overs
//   (BusyCursorAndDisable, RecoverValues, ReturnProcedure, ReportFTPErrors), the destructor.
// - Worker thread: Execute and every request operation; the only thread that uses FFTP, the
//   client in use, and the only one that switches it to another of FClients.
// - FLock guards the queue (FActionList and the links of queued requests), FRequestInHand,
//   FChangeOfServerInHand, FServer, FServerSettings; the worker works on a copy of FServer that
//   it takes under FLock. FClients makes each client on its first use, and its interruption,
//   trace switch and time-out hold for a client made later too, so that the destructor's
//   interruption of the waits is never lost; the clients live until the destructor, so that a
//   reader of FFTP on another thread never meets one that is gone.
// - The three name lists are filled in lists of the worker's own and swapped in by a
//   hand-over, so that the user-interface thread, which reads them at any time, never sees
//   one half-filled; the orders of the two file lists are worked out on the worker too and
//   swapped in with them. The file box shares the items of the file lists instead of copying
//   them (TStringList::SharedItems): the items a publication swaps out are let go here on the
//   worker while the box may still show them, and since the member lists are read and changed
//   on the user-interface thread only, a list's copy before a change never races the worker.
// - Trees the worker discards stay alive until the next publication (the outermost
//   RecoverValues), because until then the box's items and current node point into them.
// - Everything else is written by the worker between hand-overs, or by a hand-over while the
//   worker waits in Synchronize (which orders the two threads). The one hand-over the worker
//   does not wait for at once, a change of server's first (busy section and emptied lists),
//   runs while the worker only logs in: until it waits for it, the worker touches none of what
//   it writes. FSeparator, FUnixStructure, FListingFailed, FRootDir, FView and FDirectWalk are
//   read or written across threads at any time, so they are atomic. FListAllResult is written
//   before the return hand-over that hands its answer over; the user-interface thread reads it
//   inside that hand-over.
// - FHandOverDepth is written and read on the user-interface thread only: it counts the
//   hand-overs running there, during which this worker waits and can answer nothing.
// - A removal's repair of the tree frees nodes inside a hand-over, and drops there the box's
//   lines and current node that pointed at them.
class TFTPDirThread : public TThread {
public:
  TFTPDirThread();
  ~TFTPDirThread() override;

  // User-interface thread; the queue takes ownership. A change-server request discards every
  // request still waiting.
  void PushList(TFTPCompActionList *request);
  // Worker thread; the caller owns the request returned, or gets nil.
  TFTPCompActionList *PopList();

  // The hand-overs; they run on the user-interface thread.
  void BusyCursorAndDisable();
  void RecoverValues();
  void ReturnProcedure();
  void ReportFTPErrors(const std::string &text);

  // The current details of the client in use; empty or false before the client exists.
  std::string Host() const;
  std::string User() const;
  std::string Password() const;
  TConnectionSettings Settings() const;
  bool Connected() const;
  // How the session in place is secured (any thread).
  TFTPSessionSecurity Security() const;
  // The FTP client's trace of commands and replies (for tests); it may be switched on before
  // the client exists, and is empty until then.
  void SetTraceEnabled(bool enabled);
  // The client's bound on each reply and each read of a listing, kept for a client made later.
  void SetReadTimeout(std::chrono::milliseconds timeout);
  std::vector<std::string> Trace() const;
  // The client's TraceSince; 0 and nothing before the client exists.
  std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const;

  // Server details the next change of server logs in with (copied whole, under FLock).
  void SetServer(const TFTPServerRecord &server);
  TFTPServerRecord Server() const;
  // The protocol and the security the next change of server logs in with (under FLock); the
  // protocol chooses the client.
  void SetServerSettings(const TConnectionSettings &settings);
  TConnectionSettings ServerSettings() const;
  // Set by the box's change of server; the worker reads it at any time.
  void SetView(TWorkerView *view) { FView = view; }

  char Separator() const { return FSeparator.load(); }
  bool UnixStructure() const { return FUnixStructure.load(); }
  TDirRecObj *RootDir() const { return FRootDir.load(); }
  TDirRecObj *CurrentDir() const { return FCurrentDir; }
  TStringList *FileNames() const { return FFileNames.get(); }
  TStringList *FileDetails() const { return FFileDetails.get(); }
  TStringList *DirNames() const { return FDirNames.get(); }
  // The order a sorted box shows a file list in (CollatedOrder), worked out with the listing;
  // nil for another list, or when the list's count no longer fits it. A host that changed
  // the list meanwhile still gets every index once, only perhaps out of order.
  const std::vector<std::uint32_t> *ShownOrder(const TStringList *list) const;
  // Whether names are the directory names of the last listing and node the directory they were
  // listed in, whose nodes for them the worker made then (the box's rebuild need not look).
  bool SubdirectoriesMerged(const TDirRecObj *node, const TStringList *names) const;
  // Counts the hand-overs that put new name lists in place (user-interface thread), so that
  // what was read from the lists can tell whether it still holds.
  std::uint64_t Publication() const { return FPublication; }
  // The longest a slice of the work made ahead of a publication keeps the user-interface thread
  // (2 ms by default: a timer due as a slice begins fires late by that, and a 5 ms timer's
  // ticks stay under half a 16 ms frame apart); tests make it shorter to see the boxes
  // between slices.
  void SetSliceTime(std::chrono::microseconds slice) { FSliceMicroseconds = slice.count(); }
  // Whether node is a link to a directory, as the probe after its directory's last listing
  // found (user-interface thread).
  bool IsLinkedDirectory(const TDirRecObj *node) const;
  // Whether links of the last listing are still being probed (read at any time): set before
  // that listing is published, cleared once the probe's own publication is done.
  bool ProbingLinks() const { return FProbingLinks.load(); }
  // Links probed after one listing, at most: each costs two round trips, after the listing is
  // shown; the rest stay files.
  static constexpr std::size_t kMostLinkProbes = 32;
  // Whether the last listing failed: the first directory name is then its error text, which the
  // box shows but never takes for a directory.
  bool ListingFailed() const { return FListingFailed.load(); }
  TStringList *ResultList() const { return FResultList.get(); }
  TYesNoDontKnow ListAllResult() const { return FListAllResult; }
  int BusyCount() const { return FBusyCount; }
  // Number of requests waiting (not counting the one being carried out).
  int PendingCount() const;
  // Whether no request waits and none is being carried out, the probe of its listing's links
  // included (read at any time). A box queues requests of its own (its root line's walk while
  // connected without a tree), so nothing waiting does not mean all is done.
  bool Idle() const;
  // Whether a change of server waits or is being carried out (read at any time): its own walk
  // builds the new tree, so a box without one need not ask for another.
  bool ChangingServer() const;

  // Request operations; all run on the worker thread.
  // Logs in to the server of FServer, starts a new tree at the login directory and lists it.
  void ChangeServer();
  // Walks the working directory to Target one directory at a time (making missing ones when
  // createIt), growing the tree, and lists where it ends; false (and disconnected) when it
  // lost track of the server.
  bool SetMakeDirectory(const std::string &target, bool createIt, int levels);
  // Whether walks send the server straight to where the step-by-step walk would end (one CWD
  // and one PWD, whatever the depth), falling back to the steps when the server does not go
  // there. Set from the box; read by the worker at the start of each walk.
  void SetDirectWalk(bool direct) { FDirectWalk = direct; }
  bool DirectWalk() const { return FDirectWalk.load(); }
  // SetMakeDirectory in a busy section of its own, with the worker's own level limit.
  void SetDirectory(const std::string &target);
  // Goes to the directory selected in the box, or one level up.
  void ResetCurrentFTPDir();
  void UpdateCurrentNetDir();
  // Lists the working directory into the three name lists.
  void ReadFtpDirectoryNames();
  // The entry name of one listing line.
  std::string ExtractShortNetFileName(const std::string &line);
  // Connects again with the client's last details when it is not connected, back in the
  // current directory; true when it is connected there afterwards.
  bool CheckCurrentConnection();
  // Logs in again with the client's details and goes back to the current directory. The
  // login's failures throw; a failure to go back disconnects and is returned as its text.
  std::string LogInWhereTheUserWas();
  // Before a request: when the server has ended the session since the last one (an idle
  // time-out, a restart) or it broke off under an earlier request, logs in again with the same
  // details and, when returnToCurrentDir, goes back to the current directory. A failed login
  // is recorded, a directory that is gone reported; either leaves the client disconnected
  // (false).
  bool RestoreEndedSession(bool returnToCurrentDir);

  // File and tree operations; all run on the worker thread and report the server's refusals.
  // True when the server deleted the file; an outermost call lists the directory again.
  bool DeleteSingleFile(const std::string &name);
  // Deletes each name, then lists the current directory once.
  void DeleteListOfFilesFile(const TStringList *names);
  // Removes a directory that the tree holds below its start, with everything in it, deepest
  // first, then walks back to the current directory (or the deepest one left above it).
  void DeleteDirectoryRecord(const std::string &path);
  // The old and the new name joined by the pair separator; then, whatever the server said, the
  // box goes back to the current directory (its new path when the rename moved it) and lists
  // it, with the start directory where it was (FollowRename).
  void RenameFile(const std::string &pairText);
  // What already has the new name is replaced only when replaceExisting, or when the box's
  // OnConfirmReplace agrees; otherwise the rename is refused and reported.
  void RenameFile(const std::string &oldName, const std::string &newName,
                  bool replaceExisting = false);
  // ynYes when the server knows the size of the file (0 too), ynNo when it answers 550, and
  // ynDontKnow when it cannot be reached or answers anything else.
  TYesNoDontKnow FileExists(const std::string &name);
  // Appends the full path of every file below the directory of the pair (its second text
  // travels unread) to target, entering levels directory levels; ynYes only when every listing
  // succeeded and nothing was cut off.
  TYesNoDontKnow ReadAllFilesInNetDirectory(const std::string &pairText, TStringList *target,
                                            int levels, int maxFiles);
  // Whether one of this worker's hand-overs is running (user-interface thread): the worker
  // then waits, so no request of the caller's can be answered before it ends.
  bool InHandOver() const { return FHandOverDepth > 0; }

protected:
  void Execute() override;

private:
  bool SetMakeDirLevel(const std::string &target, bool createIt, int levels);
  // The route of the step-by-step walk from the current node, worked out from the tree alone:
  // it climbs to Turn, then enters each directory of Descent in turn, and ends at the last.
  struct WalkPlan {
    TDirRecObj *Turn = nullptr;
    int Climbs = 0;
    std::vector<std::string> Descent;
  };
  // Nothing when that walk is bound to fail: it passes the level limit, or climbs above the
  // tree's top.
  std::optional<WalkPlan> PlanWalk(const std::string &target, int levels) const;
  // The walk of the plan in one CWD: with createIt, each directory the server refuses is tried
  // one level higher, and the step-by-step walk goes on from the deepest one it entered.
  bool WalkDirect(const std::string &target, bool createIt, int levels);
  // One CWD to path and a reading of where the server went; true when it is there.
  bool JumpTo(const std::string &path);
  // The current node becomes the plan's place after `entered` directories of its descent, the
  // nodes on the way added as the step-by-step walk adds them.
  void FollowPlan(const WalkPlan &plan, std::size_t entered);
  // The node of path at or below the current node, added when there is none, becomes the
  // current node.
  void EnterNode(const std::string &path);
  // A failure of the walk after the server and the tree agreed: the tree goes, and the next
  // walk starts one where the server is.
  void LoseTrack(const std::exception &error);
  // The walk's step into the subdirectory name (made first when refused and createIt); false
  // when the server named another place than the one asked for, where the walk then ends.
  bool StepDown(const std::string &name, bool createIt);
  void StepUp();
  // A new tree whose start node is path; the old one is discarded.
  void StartTree(const std::string &path);
  // The node of path, or the deepest known one on the way, searched from the start node.
  TDirRecObj *KnownNodeOf(const std::string &path) const;
  // The node of a path the server named, made with the directories above it that have none:
  // in this tree, which grows a new top where the path lies outside it, so that the start
  // node stays; in a new tree when the two have no directory in common.
  TDirRecObj *NodeForServerPath(const std::string &path);
  // Lists the working directory into the three lists, split while the lines arrive (on the
  // worker); false when the listing failed, its error then the only directory name.
  // A listing given as entries names its links to directories in linkedDirs; a listing of
  // lines names every link in links, for the probe.
  bool FillNameLists(TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails,
                     std::vector<std::string> &links, std::set<std::string> &linkedDirs);
  void PublishNameLists(TStringList &dirNames, TStringList &fileNames, TStringList &fileDetails,
                        bool listingFailed = false, std::set<std::string> linkedDirs = {});
  // What a link leads to, as the probe finds it (File, Directory or Unreadable).
  using LinkTarget = TRemoteEntry::Target;
  // The links of a listing waiting for their probe, with copies of the lists it published,
  // which the probe's findings change and publish again.
  struct LinkProbe {
    TDirRecObj *Dir = nullptr;
    std::vector<std::string> Names;
    TStringList DirNames, FileNames, FileDetails;
  };
  // The name of a link line, when more may be probed and it is an entry that is shown.
  void NoteLink(std::string_view line, std::vector<std::string> &links) const;
  // After the request that listed: CWD into each noted link (and back) or SIZE it, stopping
  // as soon as another request waits; links to directories then show as directories, and
  // unreadable ones as broken.
  void ProbeLinks();
  LinkTarget ProbeLink(const std::string &name);
  // The probe's findings written into its copies of the lists.
  void MarkLinks(LinkProbe &probe,
                 const std::vector<std::pair<std::string, LinkTarget>> &found) const;
  // The contents of the three name lists, taken out by a change of server and freed on the
  // worker once the hand-over that took them is done.
  using TNameListContents = std::array<TStringList, 3>;
  // Inside a hand-over: empties the name lists that exist into old (a change of server).
  void ClearNameLists(TNameListContents &old);
  // The change of server's connection and login, before its listing; nothing when the host is
  // not worth trying.
  void LogIn(const TFTPServerRecord &server, const TConnectionSettings &settings);
  // Moves the tree out of reach of new work; it is freed at the next publication, since until
  // then the box's items and its current node still point into it.
  void DiscardTree();
  void FreeDiscardedTrees();
  // Writes the login directory into FServer, unless the box has replaced the details since
  // the login began with these.
  void StoreHomeDir(const TFTPServerRecord &loggedInWith, const std::string &homeDir);
  // Runs work between a busy and a recover hand-over; the recover runs however work ends.
  template <typename Work> auto InBusySection(Work work) -> decltype(work()) {
    RunBusyCursorAndDisable();
    return InOpenBusySection(work);
  }
  // Runs work and then the recover hand-over of a busy section already begun, however work ends.
  template <typename Work> auto InOpenBusySection(Work work) -> decltype(work()) {
    if constexpr (std::is_void_v<decltype(work())>) {
      try {
        work();
      } catch (...) {
        RunRecoverValues();
        throw;
      }
      RunRecoverValues();
    } else {
      decltype(work()) result{};
      try {
        result = work();
      } catch (...) {
        RunRecoverValues();
        throw;
      }
      RunRecoverValues();
      return result;
    }
  }
  enum class Removal { Removed, Failed, CutOff };
  // Removes dir, a directory of parent's, with everything in it; or, where parent's listing
  // shows it as a link, the link alone.
  void RemoveDirectoryOrLink(const std::string &dir, const TDirRecObj &parent);
  // Removes dir's entries and then dir; depth counts the levels below start.
  Removal RemoveTreeLevel(const std::string &dir, const std::string &start, int depth);
  // Frees the parent's subdirectory nodes; the next listing adds the survivors again.
  void ForgetSubdirectories(TDirRecObj &parent);
  // Appends dir's files and walks its subdirectories; false when anything was cut off or failed.
  bool CollectFiles(const std::string &dir, const std::string &start, TStringList &target,
                    int levels, int maxFiles, int depth);
  // After listings from inside other directories: the server goes back to the current node,
  // or is disconnected (and the failure reported) when it cannot.
  void ReturnToCurrentDir();
  // Counts a listing against the request's bound; false, with one report the first time, once
  // the request has used up its listings or has been stopped.
  bool MayList(const std::string &dir);
  // Ends what is left of the request's listings and shows none of its later failures: a
  // server that shows endless trees, or refuses everything, keeps no later request waiting.
  void StopRequest(const std::string &why);
  // After a rename, done or refused: the tree keeps its start directory (under its new name
  // when it or a directory above it was renamed), forgets the nodes that name the old path, and
  // the walk goes back to the current directory, where it is now, and lists it.
  void FollowRename(const std::string &oldName, const std::string &newName, bool renamed);
  // A name given to a rename as a full path: a relative one lies in the current directory.
  std::string RenamedPath(const std::string &name) const;
  // Where the current directory is once a rename of it, or of a directory above it, is done;
  // nothing for any other rename.
  std::optional<std::string> CurrentPathAfterRename(const std::string &oldName,
                                                    const std::string &newName) const;
  // Whether a rename may go onto newName: the server knows no file of that name, or the host
  // agrees to replace it. A refusal is reported.
  bool MayRenameOnto(const std::string &oldName, const std::string &newName);
  // The answers of the two queries, handed to the request's callback.
  void AnswerExistence();
  void AnswerAllFiles();
  // Inside the busy section of the request itself, not of an operation nested in another.
  bool Outermost() const;
  TRemoteClient &Client() const { return *FFTP.load(); }
  // Makes the protocol's client the one in use (FFTP); the clients are made on the first run.
  TRemoteClient &UseClientFor(TRemoteProtocol protocol);
  void Dispatch();
  void ListIntoResult(bool details);
  TStringList &ClearedResultList();
  // work as a hand-over: counted in FHandOverDepth while it runs.
  std::function<void()> CountedHandOver(std::function<void()> work);
  // Runs work on the user-interface thread while the worker waits.
  void HandOver(const std::function<void()> &work);
  // Runs a hand-over through Synchronize.
  void RunBusyCursorAndDisable();
  void RunRecoverValues();
  // Before the outermost recover: the boxes make their per-entry work ahead, in slices.
  void StageRebuild();
  void RunReturnProcedure();
  // failure: what kind of failure the text tells of (FailureOf the exception that carried it).
  void RunReportFTPErrors(const std::string &text, const TFTPFailure &failure = {});
  // Hands a failure to the box's LastFailure and OnLastFailure; RunReportFTPErrors does it too.
  // A failure whose step is unknown gets the step the worker is in.
  void RunRecordFailure(const std::string &text, const TFTPFailure &failure = {});
  // What the worker does from here until the scope ends, for the failures it records.
  class StepScope {
  public:
    StepScope(TFTPDirThread &worker, TFTPFailureStep step)
        : FWorker(worker), FOuter(std::exchange(worker.FStep, step)) {}
    ~StepScope() { FWorker.FStep = FOuter; }
    StepScope(const StepScope &) = delete;
    StepScope &operator=(const StepScope &) = delete;

  private:
    TFTPDirThread &FWorker;
    TFTPFailureStep FOuter;
  };
  void DiscardPendingQueue();
  // The request popped last, and its link probe, are done: the worker is idle unless more wait.
  void RequestDone();

  std::unique_ptr<TFTPCompActionList> FCurrentAction;
  TFTPCompActionList *FActionList = nullptr; // owned; guarded by FLock
  // Set with the pop of a request, in the same step, and cleared once the request and its link
  // probe are done (before the pause that follows it); guarded by FLock.
  bool FRequestInHand = false;
  bool FChangeOfServerInHand = false;  // the request in hand is a change of server; FLock
  TFTPServerRecord FServer;            // guarded by FLock
  TConnectionSettings FServerSettings; // guarded by FLock
  std::unique_ptr<TStringList> FResultList;
  std::atomic<TWorkerView *> FView{nullptr};
  std::unique_ptr<TRemoteClientSet> FClients; // from the constructor to the destructor
  std::atomic<TRemoteClient *> FFTP{nullptr}; // the client in use, one of FClients
  mutable TCriticalSection FLock;
  std::atomic<char> FSeparator{'/'};
  std::string FCurrentPath;
  // Where the server's working directory is, as a PWD just read with no command sent since:
  // the walk's first level takes it instead of asking again. Worker thread only.
  std::optional<std::string> FKnownServerDir;
  int FBusyCount = 0;
  int FDirDepth = 0;
  std::atomic<bool> FUnixStructure{true};
  std::atomic<bool> FDirectWalk{false};
  std::atomic<TDirRecObj *> FRootDir{nullptr};
  TDirRecObj *FTreeTop = nullptr; // owned: the whole tree
  TDirRecObj *FCurrentDir = nullptr;
  TObject *FSelectedDir = nullptr;
  std::unique_ptr<TStringList> FFileNames;
  std::unique_ptr<TStringList> FFileDetails;
  std::unique_ptr<TStringList> FDirNames;
  std::vector<std::uint32_t> FFileNamesOrder; // swapped in with the lists
  std::vector<std::uint32_t> FFileDetailsOrder;
  // The node that got nodes for FDirNames's first FMergedNames names; nil once nodes were
  // freed. Written in hand-overs and by the worker when it discards the tree.
  std::atomic<TDirRecObj *> FMergedInto{nullptr};
  std::atomic<int> FMergedNames{0};
  std::uint64_t FPublication = 0; // user-interface thread, in hand-overs
  std::atomic<std::int64_t> FSliceMicroseconds{2000};
  std::atomic<bool> FListingFailed{false}; // swapped in with the lists
  // Linked subdirectories of FLinkedIn; written in publications, read on the user-interface
  // thread.
  std::set<std::string> FLinkedDirs;
  std::atomic<const TDirRecObj *> FLinkedIn{nullptr}; // cleared by the worker with its tree
  std::unique_ptr<LinkProbe> FLinkProbe;              // worker thread
  std::atomic<bool> FProbingLinks{false};
  TYesNoDontKnow FListAllResult = TYesNoDontKnow::ynDontKnow;
  std::vector<TDirRecObj *> FDiscardedTrees; // owned; freed at the next publication
  int FHandOverDepth = 0;                    // user-interface thread only
  // The work of the request being carried out (worker thread; reset as each request begins).
  int FListingsOfRequest = 0;
  int FReportsOfRequest = 0;
  bool FRequestStopped = false;
  TFTPFailureStep FStep = TFTPFailureStep::Unknown; // worker thread: set through StepScope
  bool FTearingDown = false; // guarded by FLock: no request is queued or taken once set
};

} // namespace qm
