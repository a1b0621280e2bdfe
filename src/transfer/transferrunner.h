#pragma once

#include "ftpclient/remoteclient.h"
#include "ftpworker/remoteclients.h"
#include "transfer/localfiles.h"
#include "transfer/transfertypes.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qm {

// What one transfer has achieved over its attempts, so that an attempt after a lost connection
// takes up where the last one ended.
struct TTransferMemo {
  std::set<std::string> Finished; // targets of the files that are in place
  std::set<std::string> Refused;  // why single entries of a tree were left out
  // Target on the server -> the partial an earlier attempt wrote there, for servers that
  // hide it from their listings.
  std::map<std::string, std::string> Partials;
  std::set<std::string> Warnings; // the client's, one a line
  // Original target -> what was chosen for it when it existed: a later attempt asks no more.
  std::map<std::string, TConflictChoice> Choices;
  std::set<std::string> Skipped; // targets left as they were
  // Server targets that a resumed upload renamed to its partial: they go back under their own
  // name should the upload not finish, and are never deleted as a partial would be.
  std::set<std::string> TakenTargets;
};

// Carries out transfers over a connection of its own.
//
// Thread contract: made and destroyed by the queue's owner, used only by the transfer thread in
// between. Its clients, one per protocol, are made on first use and live as long as it does;
// any thread may interrupt them and read their traces.
class TTransferRunner {
public:
  // Bytes done and expected so far; called after every piece, so it must be cheap.
  using ProgressFn = std::function<void(std::int64_t done, std::int64_t expected)>;
  using GoOnFn = std::function<bool()>;
  // What becomes of a file whose target exists (called on the transfer thread).
  using DecideFn = std::function<TConflictChoice(const TTransferConflict &conflict)>;

  TTransferRunner();
  ~TTransferRunner();
  TTransferRunner(const TTransferRunner &) = delete;
  TTransferRunner &operator=(const TTransferRunner &) = delete;

  TRemoteClientSet &Clients() { return FClients; }

  // One attempt at the whole request: false when goOn stopped it, which leaves no partial file
  // behind. A single file's refusal throws; a tree's refused entries go to memo.Refused and the
  // rest goes on. Failures throw EFTPError or ETransferError.
  bool Run(const TTransferRequest &request, TTransferMemo &memo, const ProgressFn &progress,
           const GoOnFn &goOn, const DecideFn &decide);
  // Whether a failure of Run lost the connection in a way the next attempt may mend.
  bool Resumable(const std::exception &failure) const;
  // After the last attempt, or a stop: removes the partial file of the file in hand, on the
  // server as far as the connection allows.
  void DiscardPartial();
  // After a stop: the partial download of the file in hand stays where it is, for the same
  // download to take up later.
  void KeepPartial() { FCurrent.reset(); }

private:
  // One file: from Source to Target (Name in Folder) by way of Partial, all paths in full.
  // Origin tells what the file is (where it comes from, its size and time): a partial is
  // taken up only by a transfer of the same origin.
  struct FileStep {
    std::string Source;
    std::string Target;
    std::string Folder;
    std::string Name;
    std::string Origin;
    std::string Partial;   // chosen when the file's turn comes
    std::int64_t Size = 0; // kUnknown where the server does not tell
    // The target exists: whether the file may replace it, and the bytes of it that the source
    // continues (0: none), as the conflict's choice says.
    bool Replace = false;
    std::int64_t ResumeFrom = 0;
  };
  struct Plan {
    std::vector<FileStep> Files;
    bool Tree = false;
  };

  void Connect(const TTransferRequest &request);
  Plan PlanDownload(const TTransferRequest &request, TTransferMemo &memo);
  Plan PlanUpload(const TTransferRequest &request, TTransferMemo &memo);
  FileStep DownloadStep(const std::string &source, const std::string &folder,
                        const std::string &name);
  FileStep UploadStep(const std::string &source, const std::string &folder,
                      const std::string &name);
  // The directory on the server, made unless it is there.
  void EnsureServerDirectory(const std::string &path);
  bool IsServerDirectory(const std::string &path);
  // A file's size on the server; kAbsent when the server has no such file, kUnknown when it
  // does not answer SIZE (then the folder's name list tells whether the file is there).
  static constexpr std::int64_t kAbsent = -1;
  static constexpr std::int64_t kUnknown = -2;
  std::int64_t ServerFileSize(const std::string &path);
  bool ServerHolds(const std::string &path);
  // Fails before anything is sent when the server cannot rename, as an upload would then be
  // written in place.
  void RequireServerRenames(const std::string &probe);

  // The target exists: false when the file is to be skipped; otherwise the step says how it
  // goes on (replacing, resuming, or under a free name). Throws when nothing was chosen.
  bool SettleConflict(FileStep &step, std::int64_t targetSize);
  // The first "NAME (n).EXT" in the step's folder that nothing has.
  void TakeFreeName(FileStep &step);

  std::string OriginOf(const char *direction, const std::string &source, std::int64_t size,
                       const std::string &time) const;
  bool Download(FileStep &step);
  // The transfer's outcome; nullopt when the server refused to start it at the offset, which
  // it then has learnt.
  std::optional<bool> FromOffset(std::int64_t offset, const std::function<bool()> &transfer);
  // RETR into the file from offset on; false when stopped.
  bool Fetch(const FileStep &step, LocalFile &file, std::int64_t offset);
  bool Upload(FileStep &step);
  // STOR of the source from offset on; false when stopped.
  bool Send(const FileStep &step, std::int64_t offset);
  // The partial on the server the upload goes to: one of the same origin that an earlier
  // transfer left, renamed to a name of this transfer's own (offset: its size), or a new name
  // that nothing on the server has (offset 0).
  std::string ServerPartial(const FileStep &step, std::int64_t &offset);
  // Names in a server folder that have the form of partials, as full paths.
  std::vector<std::string> ServerPartialsIn(const std::string &folder);
  // A server folder's names, and the partials among them as full paths.
  struct ServerFolder {
    std::set<std::string> Names;
    std::vector<std::string> Partials;
  };
  // Asked once per folder and attempt.
  const ServerFolder &ListedServerFolder(const std::string &folder);
  // Whether the server's digest of the server file, where it offers one, equals the local
  // file's. A resumed file is checked whole, as the bytes kept from before may be another's.
  bool SameDigest(const std::string &serverPath, const std::string &localPath);
  void Report(std::int64_t done);

  TRemoteClientSet FClients;
  TRemoteClient *FClient = &FClients.For(TRemoteProtocol::FTP); // the one of the last request
  TFTPServerRecord FConnectedTo;
  TConnectionSettings FConnectedSettings;
  // State of the attempt in hand; the file in hand outlives it for DiscardPartial.
  TTransferRequest FRequest;
  const ProgressFn *FProgress = nullptr;
  const GoOnFn *FGoOn = nullptr;
  const DecideFn *FDecide = nullptr;
  TTransferMemo *FMemo = nullptr;
  // Of the attempt in hand: names in server folders, partials in local folders.
  std::map<std::string, ServerFolder> FServerFolders;
  std::map<std::string, std::vector<std::string>> FLocalPartials;
  // What the connection's server refuses; learnt anew on each connection.
  struct Lessons {
    bool SizeRefused = false;
    bool RenameChecked = false;
    bool RestartRefused = false; // REST before a transfer, although FEAT offers REST STREAM
  };
  Lessons FLessons;
  std::int64_t FExpected = 0;
  std::int64_t FDone = 0;  // bytes of the plan's files before the one in hand
  std::int64_t FMoved = 0; // bytes the file in hand holds at its end
  std::optional<FileStep> FCurrent;
};

} // namespace qm
