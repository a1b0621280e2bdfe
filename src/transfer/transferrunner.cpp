#include "transfer/transferrunner.h"

#include "ftpworker/directoryentries.h"
#include "libbits/localpath.h"
#include "transfer/localfiles.h"

#include <filesystem>
#include <utility>

namespace qm {

namespace {

constexpr char kServerSeparator = '/';
// As deep as the tree operations go: a deeper tree is a loop of links or a hostile server.
constexpr int kMaxTreeDepth = 100;
constexpr int kPermanentReplyClass = 5;

std::string NameOf(const std::string &path, char separator) {
  return LastComponent(WithoutTrailingSeparators(path, separator), separator);
}

} // namespace

TTransferRunner::TTransferRunner() = default;

TTransferRunner::~TTransferRunner() {
  FClient.Quit();
}

void TTransferRunner::Connect(const TTransferRequest &request) {
  if (FClient.Connected() && request.Server == FConnectedTo && request.TLS == FConnectedTLS)
    return;
  FClient.Quit();
  FClient.SetHost(request.Server.HostName);
  FClient.SetUsername(request.Server.UserName);
  FClient.SetPassword(request.Server.Password);
  FClient.SetTLS(request.TLS);
  FClient.SetTransferType(TFTPTransferType::Binary);
  FClient.Connect();
  FConnectedTo = request.Server;
  FConnectedTLS = request.TLS;
}

bool TTransferRunner::Resumable(const std::exception &failure) const {
  if (FClient.Connected() || dynamic_cast<const ETransferError *>(&failure))
    return false;
  // A refusal for good ("530 Login incorrect") stays one on the next attempt.
  const auto *reply = dynamic_cast<const EFTPReplyError *>(&failure);
  return !reply || reply->Code() / 100 != kPermanentReplyClass;
}

bool TTransferRunner::Run(const TTransferRequest &request, TTransferMemo &memo,
                          const ProgressFn &progress, const GoOnFn &goOn) {
  FRequest = request;
  FProgress = &progress;
  FGoOn = &goOn;
  FCurrent.reset();
  Connect(request);
  const bool download = request.Direction == TTransferDirection::Download;
  const Plan plan = download ? PlanDownload(request, memo) : PlanUpload(request, memo);
  FExpected = 0;
  for (const FileStep &step : plan.Files)
    FExpected += step.Size;
  FDone = 0;
  Report(FDone);
  for (const FileStep &step : plan.Files) {
    if (!goOn())
      return false;
    if (memo.Finished.count(step.Target) == 0) {
      FCurrent = step;
      try {
        if (!(download ? Download(step) : Upload(step)))
          return false;
      } catch (const ETransferError &refusal) {
        if (!plan.Tree)
          throw;
        memo.Refused.insert(refusal.what());
        DiscardPartial();
        continue;
      } catch (const EFTPReplyError &refusal) {
        if (!plan.Tree || !FClient.Connected())
          throw;
        memo.Refused.insert(step.Source + ": " + refusal.what());
        DiscardPartial();
        continue;
      }
      FCurrent.reset();
      memo.Finished.insert(step.Target);
    }
    FDone += step.Size;
    Report(FDone);
  }
  return true;
}

void TTransferRunner::Report(std::int64_t done) {
  (*FProgress)(done, FExpected);
}

TTransferRunner::FileStep TTransferRunner::DownloadStep(const std::string &source,
                                                        const std::string &folder,
                                                        const std::string &name) {
  FileStep step;
  step.Source = source;
  step.Target = LocalChildPath(folder, name);
  step.Partial = ConcatToFullFileName(folder, PartialName(name));
  step.Size = FClient.Size(source);
  return step;
}

TTransferRunner::Plan TTransferRunner::PlanDownload(const TTransferRequest &request,
                                                    TTransferMemo &memo) {
  Plan plan;
  const std::string name = NameOf(request.Source, kServerSeparator);
  if (!IsServerDirectory(request.Source)) {
    plan.Files.push_back(DownloadStep(request.Source, request.TargetFolder, name));
    return plan;
  }
  plan.Tree = true;
  struct Level {
    std::string Server, Local;
    int Depth;
  };
  std::vector<Level> pending{{request.Source, LocalChildPath(request.TargetFolder, name), 0}};
  while (!pending.empty()) {
    const Level level = std::move(pending.back());
    pending.pop_back();
    EnsureLocalDirectory(level.Local);
    const DirectoryListing listing = ReadDirectoryEntries(FClient, level.Server, kServerSeparator);
    if (!listing.Error.empty()) {
      if (!FClient.Connected())
        throw EFTPError(listing.Error);
      memo.Refused.insert(level.Server + ": " + listing.Error);
    }
    for (const DirectoryEntry &entry : listing.Entries) {
      const std::string server = JoinServerPath(level.Server, entry.Name, kServerSeparator);
      try {
        if (!entry.Directory)
          plan.Files.push_back(DownloadStep(server, level.Local, entry.Name));
        else if (level.Depth < kMaxTreeDepth)
          pending.push_back({server, LocalChildPath(level.Local, entry.Name), level.Depth + 1});
        else
          memo.Refused.insert(server + " lies too deep below " + request.Source);
      } catch (const ETransferError &refusal) {
        memo.Refused.insert(refusal.what());
      } catch (const EFTPReplyError &refusal) {
        if (!FClient.Connected())
          throw;
        // Links inside the tree are taken as files only: one back up to a directory above
        // would be downloaded again and again.
        memo.Refused.insert(entry.Link ? server + " is a link to a directory or to nothing; it "
                                                  "was not followed"
                                       : server + ": " + refusal.what());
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
  step.Partial = JoinServerPath(folder, PartialName(name), kServerSeparator);
  step.Size = LocalFileSize(source);
  if (step.Size < 0)
    throw ETransferError("Cannot read " + source + ": no regular file");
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
  for (; walk != end; walk.increment(error)) {
    if (error)
      throw ETransferError("Cannot read " + request.Source + ": " + error.message());
    const fs::directory_entry &entry = *walk;
    const std::string relative = entry.path().lexically_relative(source).parent_path().string();
    const std::string folder =
        relative.empty() ? top : JoinServerPath(top, relative, kServerSeparator);
    const std::string entryName = entry.path().filename().string();
    try {
      if (entry.is_symlink())
        memo.Refused.insert(entry.path().string() + " is a link; it was not sent");
      else if (entry.is_directory())
        EnsureServerDirectory(JoinServerPath(folder, entryName, kServerSeparator));
      else if (entry.is_regular_file())
        plan.Files.push_back(UploadStep(entry.path().string(), folder, entryName));
    } catch (const ETransferError &refusal) {
      memo.Refused.insert(refusal.what());
    } catch (const EFTPReplyError &refusal) {
      if (!FClient.Connected())
        throw;
      memo.Refused.insert(entry.path().string() + ": " + refusal.what());
    }
  }
  return plan;
}

bool TTransferRunner::IsServerDirectory(const std::string &path) {
  try {
    FClient.ChangeDir(path);
    return true;
  } catch (const EFTPReplyError &) {
    return false;
  }
}

void TTransferRunner::EnsureServerDirectory(const std::string &path) {
  try {
    FClient.MakeDir(path);
  } catch (const EFTPReplyError &) {
    // "550 Create directory operation failed" also for one that is there already.
    if (!IsServerDirectory(path))
      throw;
  }
}

std::int64_t TTransferRunner::ServerFileSize(const std::string &path) {
  try {
    return FClient.Size(path);
  } catch (const EFTPReplyError &) {
    return -1;
  }
}

bool TTransferRunner::Download(const FileStep &step) {
  if (!FRequest.Overwrite && LocalExists(step.Target))
    throw ETransferError(step.Target + " exists; it was not overwritten");
  // What an earlier attempt left is kept where the server can send the rest.
  const std::int64_t kept = LocalFileSize(step.Partial);
  const std::int64_t offset = FClient.RestartsStreams() && kept > 0 && kept <= step.Size ? kept : 0;
  LocalFile file = LocalFile::ForWriting(step.Partial, offset > 0);
  std::int64_t received = offset;
  Report(FDone + received);
  const auto end = FClient.Retrieve(
      step.Source, offset,
      [&](const char *data, std::size_t size) {
        file.Write(data, size);
        received += static_cast<std::int64_t>(size);
        Report(FDone + received);
      },
      *FGoOn);
  file.Close();
  // A stop that came while the server confirmed the end still counts.
  if (end == TFTPClient::TransferEnd::Stopped || !(*FGoOn)())
    return false;
  if (received != step.Size)
    throw ETransferError(step.Source + " sent " + std::to_string(received) + " of " +
                         std::to_string(step.Size) + " bytes");
  PutIntoPlace(step.Partial, step.Target, FRequest.Overwrite);
  return true;
}

bool TTransferRunner::Upload(const FileStep &step) {
  if (!FRequest.Overwrite && ServerFileSize(step.Target) >= 0)
    throw ETransferError(step.Target + " exists on the server; it was not overwritten");
  const std::int64_t kept = FClient.RestartsStreams() ? ServerFileSize(step.Partial) : -1;
  const std::int64_t offset = kept > 0 && kept <= step.Size ? kept : 0;
  LocalFile file = LocalFile::ForReading(step.Source, offset);
  std::int64_t sent = offset;
  Report(FDone + sent);
  const auto end = FClient.Store(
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
  if (end == TFTPClient::TransferEnd::Stopped || !(*FGoOn)())
    return false;
  const std::int64_t stored = ServerFileSize(step.Partial);
  if (stored != step.Size)
    throw ETransferError(step.Target + ": the server holds " + std::to_string(stored) + " of " +
                         std::to_string(step.Size) + " bytes");
  // The earlier file stays as it was until the new one is whole.
  FClient.Rename(step.Partial, step.Target);
  return true;
}

void TTransferRunner::DiscardPartial() {
  if (!FCurrent)
    return;
  const FileStep step = *FCurrent;
  FCurrent.reset();
  if (FRequest.Direction == TTransferDirection::Download) {
    RemoveLocalFile(step.Partial);
    return;
  }
  try {
    Connect(FRequest);
    FClient.Delete(step.Partial);
  } catch (const EFTPError &) {
    // Out of reach: the partial upload stays under its hidden name, never the final one.
  }
}

} // namespace qm
