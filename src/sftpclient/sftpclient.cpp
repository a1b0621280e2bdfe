#include "sftpclient/sftpclient.h"

#include "ftpclient/listingbudget.h"

#include <libssh/sftp.h>

#include <cstdio>
#include <random>

namespace qm {

namespace {

constexpr int kFileUnavailable = 550;
constexpr int kNotImplemented = 502;
constexpr int kNoSpace = 552;
// SSH_FX_NO_SPACE_ON_FILESYSTEM and SSH_FX_QUOTA_EXCEEDED of the later drafts, which libssh
// does not name.
constexpr int kStatusNoSpace = 14;
constexpr int kStatusQuotaExceeded = 15;

TRemoteEntry::Kind KindOf(TSFTPEntryType type) {
  switch (type) {
  case TSFTPEntryType::File:
    return TRemoteEntry::Kind::File;
  case TSFTPEntryType::Directory:
    return TRemoteEntry::Kind::Directory;
  case TSFTPEntryType::Link:
    return TRemoteEntry::Kind::Link;
  case TSFTPEntryType::Other:
    break;
  }
  return TRemoteEntry::Kind::Other;
}

// The session knows where a link leads from a STAT of it: a plain file, a directory, or
// nothing it can follow (dangling, refused, or neither).
TRemoteEntry::Target TargetOf(TSFTPEntryType type) {
  switch (type) {
  case TSFTPEntryType::File:
    return TRemoteEntry::Target::File;
  case TSFTPEntryType::Directory:
    return TRemoteEntry::Target::Directory;
  case TSFTPEntryType::Link:
  case TSFTPEntryType::Other:
    break;
  }
  return TRemoteEntry::Target::Unreadable;
}

TRemoteEntry RemoteEntryOf(TSFTPEntry &&entry) {
  TRemoteEntry made;
  made.Name = std::move(entry.Name);
  made.Type = KindOf(entry.Type);
  if (made.Type == TRemoteEntry::Kind::Link)
    made.LinkTo = TargetOf(entry.LinkTargetType);
  made.Size = entry.Size; // below zero where the server gave none
  made.ModificationTime = std::max<std::int64_t>(entry.ModificationTime, 0);
  constexpr std::uint32_t kModeBits = 07777;
  made.Permissions = entry.Permissions & kModeBits;
  made.Owner = entry.Owner.empty() ? std::to_string(entry.Uid) : std::move(entry.Owner);
  made.Group = entry.Group.empty() ? std::to_string(entry.Gid) : std::move(entry.Group);
  made.LinkText = std::move(entry.LinkTarget);
  return made;
}

// FTP's listing options lead the specifier ("-a", "-p /pub"); the rest is the directory.
struct ListingSpecifier {
  bool MarkDirectories = false;
  std::string Directory;
};

ListingSpecifier ReadSpecifier(const std::string &specifier) {
  ListingSpecifier read;
  std::size_t at = 0;
  while (at < specifier.size() && specifier[at] == '-') {
    const std::size_t end = std::min(specifier.find(' ', at), specifier.size());
    read.MarkDirectories =
        read.MarkDirectories || specifier.substr(at, end - at).find('p') != std::string::npos;
    at = specifier.find_first_not_of(' ', end);
    if (at == std::string::npos)
      at = specifier.size();
  }
  read.Directory = specifier.substr(at);
  return read;
}

} // namespace

int FTPCodeOfSFTPStatus(int status) {
  switch (status) {
  case SSH_FX_OP_UNSUPPORTED:
    return kNotImplemented;
  case kStatusNoSpace:
  case kStatusQuotaExceeded:
    return kNoSpace;
  default: // no such file, permission denied, a failure: what a 550 says over FTP
    return kFileUnavailable;
  }
}

TSFTPClient::TSFTPClient() {
  FSession.OnHostKey = [this](const TSSHHostKey &key) { return AnswerFor(key); };
}

template <typename Call> auto TSFTPClient::Refusing(Call &&call) -> decltype(call()) {
  try {
    return call();
  } catch (const EFTPLoginError &) {
    throw;
  } catch (const EFTPReplyError &refusal) {
    throw EFTPReplyError(FTPCodeOfSFTPStatus(refusal.Code()), refusal.what());
  }
}

void TSFTPClient::SetHost(const std::string &host) {
  std::lock_guard lock(FLock);
  FHost = host;
}

std::string TSFTPClient::Host() const {
  std::lock_guard lock(FLock);
  return FHost;
}

void TSFTPClient::SetUsername(const std::string &username) {
  std::lock_guard lock(FLock);
  FUsername = username;
}

std::string TSFTPClient::Username() const {
  std::lock_guard lock(FLock);
  return FUsername;
}

void TSFTPClient::SetPassword(const std::string &password) {
  std::lock_guard lock(FLock);
  FPassword = password;
}

std::string TSFTPClient::Password() const {
  std::lock_guard lock(FLock);
  return FPassword;
}

void TSFTPClient::SetSettings(const TConnectionSettings &settings) {
  std::lock_guard lock(FLock);
  FSSH = settings.SSH;
}

TConnectionSettings TSFTPClient::Settings() const {
  std::lock_guard lock(FLock);
  return {TRemoteProtocol::SFTP, {}, FSSH};
}

TFTPSessionSecurity TSFTPClient::Security() const {
  TFTPSessionSecurity security;
  if (Connected()) {
    security.TLSVersion = "SSH-2.0";
    security.DataProtected = true;
  }
  return security;
}

TSSHHostKeyAnswer TSFTPClient::AnswerFor(const TSSHHostKey &key) const {
  std::lock_guard lock(FLock);
  // Asked for unknown keys only: the session refuses a changed one itself.
  if (FSSH.PinnedHostKeyFingerprint.empty() || key.Fingerprint != FSSH.PinnedHostKeyFingerprint)
    return TSSHHostKeyAnswer::Refuse;
  return FSSH.RememberPinnedHostKey ? TSSHHostKeyAnswer::AcceptAlways
                                    : TSSHHostKeyAnswer::AcceptOnce;
}

void TSFTPClient::Connect() {
  {
    std::lock_guard lock(FLock);
    FSession.SetHost(FHost);
    FSession.SetUsername(FUsername);
    FSession.SetPassword(FPassword);
    FSession.SetKnownHostsFile(FSSH.KnownHostsFile.empty() ? TSFTPSession::DefaultKnownHostsFile()
                                                           : FSSH.KnownHostsFile);
    FSession.SetKeyFiles(FSSH.KeyFiles);
    FSession.SetUseAgent(FSSH.UseAgent);
  }
  FSession.Connect();
}

std::string TSFTPClient::RetrieveCurrentDir() {
  return Refusing([&] { return FSession.RetrieveCurrentDir(); });
}

void TSFTPClient::ChangeDir(const std::string &path) {
  Refusing([&] { FSession.ChangeDir(path); });
}

void TSFTPClient::ChangeDirUp() {
  Refusing([&] { FSession.ChangeDirUp(); });
}

void TSFTPClient::MakeDir(const std::string &name) {
  Refusing([&] { FSession.MakeDir(name); });
}

void TSFTPClient::RemoveDir(const std::string &path) {
  Refusing([&] { FSession.RemoveDir(path); });
}

void TSFTPClient::Delete(const std::string &name) {
  Refusing([&] { FSession.Delete(name); });
}

void TSFTPClient::Rename(const std::string &from, const std::string &to) {
  Refusing([&] {
    if (!ReplaceableFile(to)) {
      FSession.Rename(from, to); // refused where something else has the name
      return;
    }
    // SFTP's rename never replaces, FTP's does, and the worker and the queue ask before they
    // replace. The file steps aside until the new one has its name, and comes back should that
    // fail, so it is never lost.
    const std::string aside = AsideName(to);
    FSession.Rename(to, aside);
    try {
      FSession.Rename(from, to);
    } catch (const EFTPReplyError &) {
      if (FSession.Connected())
        FSession.Rename(aside, to);
      throw;
    }
    try {
      FSession.Delete(aside);
    } catch (const EFTPReplyError &) {
      // The rename took place; what stays under the aside name is the replaced file.
    }
  });
}

bool TSFTPClient::ReplaceableFile(const std::string &name) {
  try {
    FSession.Size(name); // answers for a plain file only
    return true;
  } catch (const EFTPReplyError &) {
    return false;
  }
}

std::string TSFTPClient::AsideName(const std::string &name) {
  const std::size_t slash = name.rfind('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::random_device random;
  char number[17];
  std::snprintf(number, sizeof number, "%08x%08x", random(), random());
  return name.substr(0, base) + "." + name.substr(base) + "." + number + ".qmaside";
}

std::int64_t TSFTPClient::Size(const std::string &name) {
  return Refusing([&] { return FSession.Size(name); });
}

std::string TSFTPClient::ModificationTime(const std::string &name) {
  return Refusing([&] { return FSession.ModificationTime(name); });
}

void TSFTPClient::List(const LineSink &sink, const std::string &specifier, bool details) {
  const ListingSpecifier read = ReadSpecifier(specifier);
  Refusing([&] {
    FSession.List(read.Directory, [&](TSFTPEntry &&entry) {
      if (details)
        sink(entry.LongName.empty() ? entry.Name : entry.LongName);
      else if (read.MarkDirectories && entry.Type == TSFTPEntryType::Directory)
        sink(entry.Name + "/");
      else
        sink(entry.Name);
    });
  });
}

void TSFTPClient::List(std::vector<std::string> &lines, const std::string &specifier,
                       bool details) {
  KeepListedLines(lines, kListedLinesAllowance,
                  [&](const LineSink &sink) { List(sink, specifier, details); });
}

bool TSFTPClient::ListEntries(const EntrySink &sink) {
  Refusing([&] {
    FSession.List("", [&](TSFTPEntry &&entry) { sink(RemoteEntryOf(std::move(entry))); });
  });
  return true;
}

TRemoteClient::TransferEnd TSFTPClient::Retrieve(const std::string &name, std::int64_t offset,
                                                 std::int64_t, const TransferSink &sink,
                                                 const TransferGoOn &goOn) {
  return Refusing([&] {
    return FSession.Retrieve(name, offset, sink, goOn) == TSFTPSession::TransferEnd::Complete
               ? TransferEnd::Complete
               : TransferEnd::Stopped;
  });
}

TRemoteClient::TransferEnd TSFTPClient::Store(const std::string &name, std::int64_t offset,
                                              const TransferSource &source,
                                              const TransferGoOn &goOn) {
  return Refusing([&] {
    return FSession.Store(name, offset, source, goOn) == TSFTPSession::TransferEnd::Complete
               ? TransferEnd::Complete
               : TransferEnd::Stopped;
  });
}

} // namespace qm
