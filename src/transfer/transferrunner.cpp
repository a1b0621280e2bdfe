#include "transfer/transferrunner.h"

#include "ftpclient/address.h"
#include "ftpworker/directoryentries.h"
#include "ftpworker/limits.h"
#include "libbits/localpath.h"
#include "transfer/digests.h"
#include "transfer/localfiles.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace qm {

namespace {

constexpr char kServerSeparator = '/';
constexpr int kPermanentReplyClass = 5;
// How many numbered names a rename tries before it gives up: each costs a look at the target.
constexpr int kNumberedNames = 100;

// The connection went while a listing was read: the listing tells only the text of why.
class EListingConnectionLost : public EFTPError {
public:
  using EFTPError::EFTPError;
};

// "500 Unknown command", "502 Command not implemented": the server lacks the command itself.
bool NotImplemented(const EFTPReplyError &refusal) {
  return refusal.Code() == 500 || refusal.Code() == 502;
}

// The sum of two byte counts; -1 (unknown) when either is unknown or the sum would not fit, as
// a hostile server's SIZE replies near 2^63 would have it.
std::int64_t CountedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  return a < 0 || b < 0 || __builtin_add_overflow(a, b, &sum) ? -1 : sum;
}

// A name that holds CR, LF or NUL cannot be sent as a command's argument: the entry is
// refused by name, with those bytes shown as escapes; empty for a name that can travel.
std::string UnsendableName(const std::string &name, const std::string &folder) {
  if (name.find_first_of(std::string("\r\n\0", 3)) == std::string::npos)
    return {};
  std::string shown;
  for (const char c : name)
    shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\0' ? "\\0" : std::string(1, c);
  return "The name \"" + shown + "\" in " + folder +
         " holds a line break or NUL byte, which no FTP command can carry; it was left out";
}

std::string NameOf(const std::string &path, char separator) {
  return LastComponent(WithoutTrailingSeparators(path, separator), separator);
}

// "report.txt" -> "report (2).txt"; a name whose only dot leads it: ".profile (2)".
std::string NumberedName(const std::string &name, int number) {
  const std::size_t dot = name.rfind('.');
  const std::size_t cut = dot == std::string::npos || dot == 0 ? name.size() : dot;
  return name.substr(0, cut) + " (" + std::to_string(number) + ")" + name.substr(cut);
}

} // namespace

TTransferRunner::TTransferRunner()
    : FClients([this](TRemoteClient &client) {
        client.OnWarning = [this](const std::string &warning, TFTPFailureKind) {
          if (FMemo)
            FMemo->Warnings.insert(warning);
        };
      }) {}

TTransferRunner::~TTransferRunner() {
  FClients.ForEach([](TRemoteClient &client) { client.Quit(); });
}

void TTransferRunner::Connect(const TTransferRequest &request) {
  const TConnectionSettings settings =
      TConnectionSettings::Of(request.Protocol, request.TLS, request.SSH);
  if (FClient->Connected() && request.Server == FConnectedTo && settings == FConnectedSettings)
    return;
  FClient->Quit(); // the one of another protocol, left, stays logged out
  FClient = &FClients.For(request.Protocol);
  FClient->SetHost(request.Server.HostName);
  FClient->SetUsername(request.Server.UserName);
  FClient->SetPassword(request.Server.Password);
  FClient->SetSettings(settings); // an FTP client transfers in binary mode from the start
  FClient->Connect();
  FLessons = Lessons();
  FConnectedTo = request.Server;
  FConnectedSettings = settings;
}

bool TTransferRunner::Resumable(const std::exception &failure) const {
  if (FClient->Connected())
    return false;
  // Only what can change: a connection that broke, timed out or was refused, and a server's
  // refusal for now ("421 Too many users"). A refusal for good ("530 Login incorrect"), a
  // certificate or a setting refused, a broken reply stay the same on the next attempt.
  if (dynamic_cast<const EFTPSocketError *>(&failure) ||
      dynamic_cast<const EListingConnectionLost *>(&failure))
    return true;
  const auto *reply = dynamic_cast<const EFTPReplyError *>(&failure);
  return reply && reply->Code() / 100 != kPermanentReplyClass;
}

bool TTransferRunner::Run(const TTransferRequest &request, TTransferMemo &memo,
                          const ProgressFn &progress, const GoOnFn &goOn, const DecideFn &decide) {
  FRequest = request;
  FProgress = &progress;
  FGoOn = &goOn;
  FDecide = &decide;
  FMemo = &memo;
  FCurrent.reset();
  FServerFolders.clear();
  FLocalPartials.clear();
  Connect(request);
  const bool download = request.Direction == TTransferDirection::Download;
  const Plan plan = download ? PlanDownload(request, memo) : PlanUpload(request, memo);
  if (!goOn())
    return false;
  FExpected = 0;
  for (const FileStep &step : plan.Files)
    FExpected = CountedSum(FExpected, step.Size);
  FDone = 0;
  Report(FDone);
  for (FileStep step : plan.Files) {
    if (!goOn())
      return false;
    // The target as planned: a file that went under a free name is finished under its first.
    const std::string target = step.Target;
    if (memo.Finished.count(target) == 0) {
      // A refused entry may have cost the connection (what the server still sent for it is
      // unknown): the next entry has a new one.
      Connect(request);
      FCurrent = step;
      try {
        if (!(download ? Download(step) : Upload(step)))
          return false;
      } catch (const ETransferError &refusal) {
        // A full disk fails every entry after it alike: it ends the tree, said once.
        if (!plan.Tree || dynamic_cast<const ELocalDiskFull *>(&refusal))
          throw;
        memo.Refused.insert(refusal.what());
        DiscardPartial();
        continue;
      } catch (const EFTPReplyError &refusal) {
        if (!plan.Tree || !FClient->Connected())
          throw;
        memo.Refused.insert(step.Source + ": " + refusal.what());
        DiscardPartial();
        continue;
      }
      FCurrent.reset();
      memo.Finished.insert(target);
    }
    FDone += step.Size >= 0 ? step.Size : FMoved;
    Report(FDone);
  }
  // Sizes the server did not tell are known now: the last report says all is there.
  if (FExpected < 0) {
    FExpected = FDone;
    Report(FDone);
  }
  return true;
}

void TTransferRunner::Report(std::int64_t done) {
  (*FProgress)(done, FExpected);
}

std::string TTransferRunner::OriginOf(const char *direction, const std::string &source,
                                      std::int64_t size, const std::string &time) const {
  return ShortDigest(std::string(direction) + '\n' + FRequest.Server.HostName + '\n' +
                     FRequest.Server.UserName + '\n' + source + '\n' + std::to_string(size) + '\n' +
                     time);
}

TTransferRunner::FileStep TTransferRunner::DownloadStep(const std::string &source,
                                                        const std::string &folder,
                                                        const std::string &name) {
  FileStep step;
  step.Source = source;
  step.Target = LocalChildPath(folder, name);
  step.Folder = folder;
  step.Name = name;
  // Without a size the download ends where the server ends the data connection and confirms.
  step.Size = ServerFileSize(source);
  if (step.Size == kAbsent)
    step.Size = kUnknown; // RETR tells why, should the file truly be missing
  std::string time;
  if (FClient->KnowsModificationTimes()) {
    try {
      time = FClient->ModificationTime(source);
    } catch (const EFTPReplyError &) {
      // Without a time the path and size still tell one file from another.
    }
  }
  step.Origin = OriginOf("download", source, step.Size, time);
  return step;
}

TTransferRunner::Plan TTransferRunner::PlanDownload(const TTransferRequest &request,
                                                    TTransferMemo &memo) {
  Plan plan;
  std::string name = NameOf(request.Source, kServerSeparator);
  if (!IsServerDirectory(request.Source)) {
    plan.Files.push_back(DownloadStep(request.Source, request.TargetFolder, name));
    return plan;
  }
  plan.Tree = true;
  // The server's root has no name of its own: its tree goes into a folder named after the host.
  if (name.empty() && WithoutTrailingSeparators(request.Source, kServerSeparator) == "/")
    name = ParseHostPort(request.Server.HostName).Host;
  struct Level {
    std::string Server, Local;
    int Depth;
  };
  std::vector<Level> pending{{request.Source, LocalChildPath(request.TargetFolder, name), 0}};
  // A stop is heard between entries too: a large tree takes a round trip for each file.
  while (!pending.empty() && (*FGoOn)()) {
    const Level level = std::move(pending.back());
    pending.pop_back();
    EnsureLocalDirectory(level.Local);
    const DirectoryListing listing = ReadDirectoryEntries(*FClient, level.Server, kServerSeparator);
    if (!listing.Error.empty()) {
      if (!FClient->Connected())
        throw EListingConnectionLost(listing.Error);
      memo.Refused.insert(level.Server + ": " + listing.Error);
    }
    for (const DirectoryEntry &entry : listing.Entries) {
      if (!(*FGoOn)())
        break;
      // What a transfer left here is no file of the tree.
      if (IsPartialName(entry.Name))
        continue;
      if (const std::string refusal = UnsendableName(entry.Name, level.Server); !refusal.empty()) {
        memo.Refused.insert(refusal);
        continue;
      }
      const std::string server = JoinServerPath(level.Server, entry.Name, kServerSeparator);
      try {
        // Links inside the tree are taken as files only: one back up to a directory above
        // would be downloaded again and again. A link the server knows no file behind leads to
        // a directory or to nothing.
        if (entry.Link && ServerFileSize(server) == kAbsent)
          memo.Refused.insert(server + " is a link to a directory or to nothing; it was not "
                                       "followed");
        else if (!entry.Directory)
          plan.Files.push_back(DownloadStep(server, level.Local, entry.Name));
        else if (level.Depth < kMaxTreeDepth)
          pending.push_back({server, LocalChildPath(level.Local, entry.Name), level.Depth + 1});
        else
          memo.Refused.insert(server + " lies too deep below " + request.Source);
      } catch (const ETransferError &refusal) {
        memo.Refused.insert(refusal.what());
      } catch (const EFTPReplyError &refusal) {
        if (!FClient->Connected())
          throw;
        memo.Refused.insert(server + ": " + refusal.what());
      }
    }
  }
  return plan;
}

TTransferRunner::FileStep TTransferRunner::UploadStep(const std::string &source,
                                                      const std::string &folder,
                                                      const std::string &name) {
  FileStep step;
  step.Source = source;
  step.Target = JoinServerPath(folder, name, kServerSeparator);
  step.Folder = folder;
  step.Name = name;
  step.Size = LocalFileSize(source);
  if (step.Size < 0)
    throw ETransferError("Cannot read " + source + ": no regular file");
  step.Origin = OriginOf("upload", step.Target + '\n' + source, step.Size,
                         std::to_string(LocalModificationTime(source)));
  return step;
}

TTransferRunner::Plan TTransferRunner::PlanUpload(const TTransferRequest &request,
                                                  TTransferMemo &memo) {
  namespace fs = std::filesystem;
  Plan plan;
  const fs::path source = fs::path(request.Source).lexically_normal();
  const std::string name = (source.has_filename() ? source : source.parent_path()).filename();
  if (name.empty() || name == "..")
    throw ETransferError("Cannot send " + request.Source + ": it names no file or directory");
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(source, error))) {
    plan.Files.push_back(UploadStep(request.Source, request.TargetFolder, name));
    return plan;
  }
  plan.Tree = true;
  const std::string top = JoinServerPath(request.TargetFolder, name, kServerSeparator);
  EnsureServerDirectory(top);
  // Links are not followed: a link to a parent would never end.
  fs::recursive_directory_iterator walk(source, error), end;
  if (error)
    throw ETransferError("Cannot read " + request.Source + ": " + error.message());
  for (; walk != end && (*FGoOn)(); walk.increment(error)) {
    if (error)
      throw ETransferError("Cannot read " + request.Source + ": " + error.message());
    const fs::directory_entry &entry = *walk;
    const std::string relative = entry.path().lexically_relative(source).parent_path().string();
    const std::string folder =
        relative.empty() ? top : JoinServerPath(top, relative, kServerSeparator);
    const std::string entryName = entry.path().filename().string();
    if (const std::string refusal = UnsendableName(entryName, entry.path().parent_path());
        !refusal.empty()) {
      memo.Refused.insert(refusal);
      if (entry.is_directory() && !entry.is_symlink())
        walk.disable_recursion_pending();
      continue;
    }
    try {
      if (entry.is_symlink())
        memo.Refused.insert(entry.path().string() + " is a link; it was not sent");
      else if (entry.is_directory())
        EnsureServerDirectory(JoinServerPath(folder, entryName, kServerSeparator));
      else if (entry.is_regular_file() && !IsPartialName(entryName))
        plan.Files.push_back(UploadStep(entry.path().string(), folder, entryName));
    } catch (const ETransferError &refusal) {
      memo.Refused.insert(refusal.what());
    } catch (const EFTPReplyError &refusal) {
      if (!FClient->Connected())
        throw;
      memo.Refused.insert(entry.path().string() + ": " + refusal.what());
    }
  }
  return plan;
}

bool TTransferRunner::IsServerDirectory(const std::string &path) {
  try {
    FClient->ChangeDir(path);
    return true;
  } catch (const EFTPReplyError &) {
    return false;
  }
}

void TTransferRunner::EnsureServerDirectory(const std::string &path) {
  try {
    FClient->MakeDir(path);
  } catch (const EFTPReplyError &) {
    // "550 Create directory operation failed" also for one that is there already.
    if (!IsServerDirectory(path))
      throw;
  }
}

std::int64_t TTransferRunner::ServerFileSize(const std::string &path) {
  if (FLessons.SizeRefused)
    return kUnknown;
  try {
    return FClient->Size(path);
  } catch (const EFTPReplyError &refusal) {
    if (!NotImplemented(refusal))
      return kAbsent;
    FLessons.SizeRefused = true;
    return kUnknown;
  }
}

bool TTransferRunner::ServerHolds(const std::string &path) {
  const std::int64_t size = ServerFileSize(path);
  if (size != kUnknown)
    return size >= 0;
  const std::string folder = path.substr(0, path.rfind(kServerSeparator));
  return ListedServerFolder(folder.empty() ? "/" : folder)
             .Names.count(NameOf(path, kServerSeparator)) > 0;
}

void TTransferRunner::RequireServerRenames(const std::string &probe) {
  if (FLessons.RenameChecked)
    return;
  try {
    // A name that is not there: a server that renames answers "550 No such file".
    FClient->Rename(probe, probe);
  } catch (const EFTPReplyError &refusal) {
    if (NotImplemented(refusal))
      throw ETransferError(NameOf(probe, kServerSeparator) +
                           ": the server does not rename files (" + refusal.what() +
                           "), so an upload would be half-written in place; nothing was sent");
  }
  FLessons.RenameChecked = true;
}

bool TTransferRunner::SettleConflict(FileStep &step, std::int64_t targetSize) {
  const bool download = FRequest.Direction == TTransferDirection::Download;
  TTransferConflict conflict;
  conflict.Direction = FRequest.Direction;
  conflict.Source = step.Source;
  conflict.Target = step.Target;
  conflict.SourceSize = std::max<std::int64_t>(step.Size, -1);
  conflict.TargetSize = std::max<std::int64_t>(targetSize, -1);
  // An upload's rest lands under a partial name, whose size the server must tell.
  conflict.CanResume = targetSize > 0 && step.Size > targetSize && FClient->ResumesTransfers() &&
                       !FLessons.RestartRefused && (download || !FLessons.SizeRefused);
  TConflictChoice choice = FRequest.Overwrite ? TConflictChoice::Overwrite : TConflictChoice::Ask;
  if (const auto chosen = FMemo->Choices.find(step.Target); chosen != FMemo->Choices.end())
    choice = chosen->second;
  else if (choice == TConflictChoice::Ask)
    choice = (*FDecide)(conflict);
  if (choice == TConflictChoice::Resume && !conflict.CanResume)
    choice = TConflictChoice::Skip;
  FMemo->Choices[step.Target] = choice;
  switch (choice) {
  case TConflictChoice::Ask:
    break;
  case TConflictChoice::Skip:
    FMemo->Skipped.insert(step.Target);
    return false;
  case TConflictChoice::Overwrite:
    step.Replace = true;
    return true;
  case TConflictChoice::Resume:
    step.Replace = true;
    step.ResumeFrom = targetSize;
    return true;
  case TConflictChoice::Rename:
    TakeFreeName(step);
    return true;
  }
  throw ETransferError(step.Target + (download ? " exists" : " exists on the server") +
                       "; it was not overwritten");
}

void TTransferRunner::TakeFreeName(FileStep &step) {
  const bool download = FRequest.Direction == TTransferDirection::Download;
  for (int number = 1; number <= kNumberedNames; ++number) {
    const std::string name = NumberedName(step.Name, number);
    const std::string target = download ? LocalChildPath(step.Folder, name)
                                        : JoinServerPath(step.Folder, name, kServerSeparator);
    if (download ? !LocalExists(target) : !ServerHolds(target)) {
      step.Name = name;
      step.Target = target;
      return;
    }
  }
  throw ETransferError(step.Target + " exists, and so do its first " +
                       std::to_string(kNumberedNames) + " numbered names; nothing was written");
}

bool TTransferRunner::Download(FileStep &step) {
  if (LocalExists(step.Target) && !SettleConflict(step, LocalFileSize(step.Target)))
    return true;
  // What an earlier transfer of the same file left is kept where the server can send the rest.
  const bool restarts = FClient->ResumesTransfers() && !FLessons.RestartRefused;
  const std::int64_t resumable = restarts ? step.Size : 0;
  // The folder is read once per attempt: a tree of many files into one folder must not read
  // it again for each.
  auto known = FLocalPartials.find(step.Folder);
  if (known == FLocalPartials.end() && resumable > 0)
    known = FLocalPartials.emplace(step.Folder, LocalPartialsIn(step.Folder)).first;
  static const std::vector<std::string> kNone;
  const std::vector<std::string> &present = known == FLocalPartials.end() ? kNone : known->second;
  LocalPartial partial = OpenLocalPartial(step.Folder, step.Name, step.Origin, resumable, present);
  step.Partial = FCurrent->Partial = partial.Path;
  // A resumed target grows in a copy: it stays as it was until the whole file replaces it.
  if (step.ResumeFrom > 0 && partial.Kept == 0)
    partial.Kept = AppendLocalFile(partial.File, step.Target, step.ResumeFrom);
  for (std::int64_t offset = partial.Kept;; offset = 0) {
    const std::optional<bool> fetched =
        FromOffset(offset, [&] { return Fetch(step, partial.File, offset); });
    if (fetched && !*fetched)
      return false;
    if (fetched && (offset == 0 || SameDigest(step.Source, partial.Path)))
      break;
    // Fetched whole instead, the file would replace a target the user chose to continue.
    if (step.ResumeFrom > 0)
      throw ETransferError(step.Target +
                           (fetched ? " does not begin as " + step.Source + " does"
                                    : ": the server would not send the rest") +
                           "; it was left as it was");
    // The server would not send the rest, or the bytes kept from before were not this file's:
    // all of it again.
    partial.File.Truncate();
  }
  partial.File.Close();
  // A target that appeared meanwhile is replaced only as the request or the choice says.
  PutIntoPlace(partial.Path, step.Target, FRequest.Overwrite || step.Replace);
  return true;
}

std::optional<bool> TTransferRunner::FromOffset(std::int64_t offset,
                                                const std::function<bool()> &transfer) {
  try {
    return transfer();
  } catch (const EFTPReplyError &) {
    // proftpd offers REST STREAM, yet refuses REST before STOR ("451"): the whole file then.
    if (offset == 0 || !FClient->Connected())
      throw;
    FLessons.RestartRefused = true;
    return std::nullopt;
  }
}

bool TTransferRunner::Fetch(const FileStep &step, LocalFile &file, std::int64_t offset) {
  std::int64_t received = offset;
  Report(FDone + received);
  const auto end = FClient->Retrieve(
      step.Source, offset, step.Size,
      [&](const char *data, std::size_t size) {
        // Not a byte beyond what the server announced reaches the disk.
        if (step.Size >= 0 &&
            static_cast<std::uint64_t>(size) > static_cast<std::uint64_t>(step.Size - received))
          throw ETransferError(step.Source + ": the server sent more than the " +
                               std::to_string(step.Size) + " bytes it announced");
        file.Write(data, size);
        received += static_cast<std::int64_t>(size);
        Report(FDone + received);
      },
      *FGoOn);
  // A stop that came while the server confirmed the end still counts.
  if (end == TRemoteClient::TransferEnd::Stopped || !(*FGoOn)())
    return false;
  FMoved = received;
  if (step.Size >= 0 && received != step.Size)
    throw ETransferError(step.Source + " sent " + std::to_string(received) + " of " +
                         std::to_string(step.Size) + " bytes");
  return true;
}

bool TTransferRunner::SameDigest(const std::string &serverPath, const std::string &localPath) {
  const std::optional<TFileDigest> server = FClient->FileDigest(serverPath);
  return !server || server->Hex == LocalFileDigest(localPath, server->Algorithm);
}

const TTransferRunner::ServerFolder &
TTransferRunner::ListedServerFolder(const std::string &folder) {
  const auto known = FServerFolders.find(folder);
  if (known != FServerFolders.end())
    return known->second;
  std::vector<std::string> lines;
  try {
    FClient->List(lines, folder, false);
  } catch (const EFTPReplyError &) {
    // "450 No files found" from some servers for an empty folder.
  }
  ServerFolder &listed = FServerFolders[folder];
  for (const std::string &line : lines) {
    const std::string name = LastComponent(line, kServerSeparator);
    listed.Names.insert(name);
    if (IsPartialName(name))
      listed.Partials.push_back(JoinServerPath(folder, name, kServerSeparator));
  }
  return listed;
}

std::vector<std::string> TTransferRunner::ServerPartialsIn(const std::string &folder) {
  try {
    return ListedServerFolder(folder).Partials;
  } catch (const EFTPError &) {
    // Without the list the upload starts afresh. pyftpdlib now and then ends a secured
    // listing without close_notify, which the client does not take as whole.
    if (!FClient->Connected())
      throw;
    return {};
  }
}

std::string TTransferRunner::ServerPartial(const FileStep &step, std::int64_t &offset) {
  offset = 0;
  std::string fresh;
  // Random names meet only by a hostile server's doing; a few tries settle it.
  for (int attempt = 0; attempt < 3 && fresh.empty(); ++attempt) {
    fresh = JoinServerPath(step.Folder, PartialName(step.Name, step.Origin), kServerSeparator);
    if (ServerHolds(fresh))
      fresh.clear();
  }
  if (fresh.empty())
    throw ETransferError(step.Target + ": the server has every partial name this transfer chose");
  RequireServerRenames(fresh);
  if (!FClient->ResumesTransfers() || FLessons.RestartRefused || FLessons.SizeRefused)
    return fresh;
  std::vector<std::string> candidates = ServerPartialsIn(step.Folder);
  const auto earlier = FMemo->Partials.find(step.Target);
  if (earlier != FMemo->Partials.end())
    candidates.insert(candidates.begin(), earlier->second);
  for (const std::string &candidate : candidates) {
    if (!IsPartialOf(NameOf(candidate, kServerSeparator), step.Name, step.Origin))
      continue;
    const std::int64_t kept = ServerFileSize(candidate);
    if (kept <= 0 || kept > step.Size)
      continue;
    try {
      // Renamed to a name of its own, so that no other transfer takes it up as well.
      FClient->Rename(candidate, fresh);
    } catch (const EFTPReplyError &) {
      continue; // another transfer took it first
    }
    offset = kept;
    return fresh;
  }
  return fresh;
}

bool TTransferRunner::Upload(FileStep &step) {
  if (ServerHolds(step.Target) && !SettleConflict(step, ServerFileSize(step.Target)))
    return true;
  std::int64_t offset = 0;
  step.Partial = FCurrent->Partial = ServerPartial(step, offset);
  if (step.ResumeFrom > 0 && offset == 0) {
    // The target becomes the partial the rest is appended to; the final rename puts it back.
    FClient->Rename(step.Target, step.Partial);
    FMemo->TakenTargets.insert(step.Target);
    offset = step.ResumeFrom;
  }
  FMemo->Partials[step.Target] = step.Partial;
  for (;; offset = 0) {
    const std::optional<bool> sent = FromOffset(offset, [&] { return Send(step, offset); });
    if (sent && !*sent)
      return false;
    if (sent && (offset == 0 || SameDigest(step.Partial, step.Source)))
      break;
    // Sent again whole, the file would replace the target's own bytes, which were to be kept.
    if (FMemo->TakenTargets.count(step.Target) > 0)
      throw ETransferError(step.Target +
                           (sent ? " did not begin as " + step.Source + " does"
                                 : ": the server would not take the rest") +
                           "; it keeps its name");
  }
  // The earlier file stays as it was until the new one is whole.
  try {
    FClient->Rename(step.Partial, step.Target);
  } catch (const EFTPReplyError &refusal) {
    if (!FClient->Connected())
      throw;
    // The whole file stays under its partial name, where the same upload later takes it up
    // and only renames it.
    FCurrent.reset();
    throw ETransferError(step.Target + ": the server refused the rename (" + refusal.what() +
                         "); the whole file is on the server as " + step.Partial);
  }
  FMemo->Partials.erase(step.Target);
  FMemo->TakenTargets.erase(step.Target);
  return true;
}

bool TTransferRunner::Send(const FileStep &step, std::int64_t offset) {
  LocalFile file = LocalFile::ForReading(step.Source, offset);
  std::int64_t sent = offset;
  Report(FDone + sent);
  const auto end = FClient->Store(
      step.Partial, offset,
      [&](char *buffer, std::size_t size) {
        const std::size_t count = file.Read(buffer, size);
        sent += static_cast<std::int64_t>(count);
        Report(FDone + sent);
        return count;
      },
      *FGoOn);
  // The last pieces may wait in the socket's buffers while the server reads them: a stop
  // that came meanwhile still keeps the earlier file.
  if (end == TRemoteClient::TransferEnd::Stopped || !(*FGoOn)())
    return false;
  FMoved = sent;
  // Without SIZE the server's confirmation of the whole stream is all there is.
  const std::int64_t stored = ServerFileSize(step.Partial);
  if (stored != kUnknown && stored != step.Size)
    throw ETransferError(step.Target + ": the server holds " + std::to_string(stored) + " of " +
                         std::to_string(step.Size) + " bytes");
  return true;
}

void TTransferRunner::DiscardPartial() {
  // Before its partial was chosen, a file has none.
  if (!FCurrent || FCurrent->Partial.empty())
    return;
  const FileStep step = *FCurrent;
  FCurrent.reset();
  if (FMemo)
    FMemo->Partials.erase(step.Target);
  if (FRequest.Direction == TTransferDirection::Download) {
    RemoveLocalFile(step.Partial);
    return;
  }
  try {
    Connect(FRequest);
    // A resumed target holds the user's own bytes: it goes back under its name.
    if (FMemo && FMemo->TakenTargets.erase(step.Target) > 0)
      FClient->Rename(step.Partial, step.Target);
    else
      FClient->Delete(step.Partial);
  } catch (const EFTPError &) {
    // Out of reach: the partial upload stays under its hidden name, never the final one.
  }
}

} // namespace qm
