// The file operations of the SFTP session, each one request (or a few) on the SFTP channel.
#include "sftpclient/sftpsession.h"

#include "ftpclient/listingbudget.h"

#include <libssh/libssh.h>
#include <libssh/sftp.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <unordered_set>

namespace qm {

namespace {

constexpr mode_t kNewDirectoryMode = 0755;
// What a listing's entry takes on the wire beside its names: the lengths of both names and the
// attributes OpenSSH sends (flags, size, ids, mode, times).
constexpr std::size_t kAttributeBytes = 4 + 4 + 4 + 8 + 4 + 4 + 4 + 4 + 4;
// The first names of a listing that are kept to see it come round again.
constexpr std::size_t kNamesKeptForCircles = 1024;

struct AttributesFree {
  void operator()(sftp_attributes attributes) const { sftp_attributes_free(attributes); }
};
using Attributes = std::unique_ptr<sftp_attributes_struct, AttributesFree>;

struct DirClose {
  void operator()(sftp_dir dir) const { sftp_closedir(dir); }
};
using Dir = std::unique_ptr<sftp_dir_struct, DirClose>;

struct CharFree {
  void operator()(char *text) const { ssh_string_free_char(text); }
};
using SSHText = std::unique_ptr<char, CharFree>;

const char *StatusText(int status) {
  switch (status) {
  case SSH_FX_EOF:
    return "End of file";
  case SSH_FX_NO_SUCH_FILE:
    return "No such file or directory";
  case SSH_FX_PERMISSION_DENIED:
    return "Permission denied";
  case SSH_FX_OP_UNSUPPORTED:
    return "Operation not supported";
  case SSH_FX_FILE_ALREADY_EXISTS:
    return "File exists";
  default:
    return "Failure";
  }
}

// "Failure (status 77)" for a code this session has no text of its own for.
std::string RefusalText(int status) {
  const std::string text = StatusText(status);
  if (status == SSH_FX_FAILURE || text != StatusText(SSH_FX_FAILURE))
    return text;
  return text + " (status " + std::to_string(status) + ")";
}

TSFTPEntryType TypeOf(const sftp_attributes_struct &attributes) {
  switch (attributes.type) {
  case SSH_FILEXFER_TYPE_REGULAR:
    return TSFTPEntryType::File;
  case SSH_FILEXFER_TYPE_DIRECTORY:
    return TSFTPEntryType::Directory;
  case SSH_FILEXFER_TYPE_SYMLINK:
    return TSFTPEntryType::Link;
  default:
    return TSFTPEntryType::Other;
  }
}

std::string JoinPath(const std::string &directory, const std::string &name) {
  return directory.empty() || directory.back() == '/' ? directory + name : directory + "/" + name;
}

} // namespace

void TSFTPSession::RequireConnected() const {
  ThrowIfInterrupted();
  if (!FConnected || !FSFTP)
    throw EFTPSocketError(10057, "Not connected", FPeer.empty() ? FHost : FPeer); // ENOTCONN
}

std::string TSFTPSession::FullPath(const std::string &name) const {
  if (name.find('\0') != std::string::npos)
    throw EFTPError("A name holding NUL cannot be sent");
  if (!name.empty() && name.front() == '/')
    return name;
  return name.empty() ? FCurrentDir : JoinPath(FCurrentDir, name);
}

int TSFTPSession::RefusalStatus() const {
  // libssh keeps the status code of the last SSH_FXP_STATUS it read, also across calls that
  // failed on an answer it could not read ("Invalid ATTR structure"); only a refusal the server
  // sent marks the session's error as a denied request.
  if (ssh_get_error_code(FSSH) != SSH_REQUEST_DENIED)
    return kNoStatus;
  return sftp_get_error(FSFTP);
}

void TSFTPSession::FailOperation(const std::string &what, const std::string &path, int status) {
  if (status == kStatusOfLastCall)
    status = RefusalStatus();
  // No request but a read or a listing has an end of file: an EOF here is libssh's word for
  // the channel's end, which answers unread may still hide from ssh_channel_is_eof.
  const bool channelEnded = ssh_channel_is_eof(FSFTP->channel) || status == SSH_FX_EOF;
  if (FWatch.Interrupted() || FWatch.TimedOut() || !ssh_is_connected(FSSH) || channelEnded ||
      status == SSH_FX_NO_CONNECTION || status == SSH_FX_CONNECTION_LOST)
    FailSession(what + " " + path, kLibsshCall, channelEnded);
  if (status == kNoStatus || status == SSH_FX_BAD_MESSAGE || status == SSH_FX_OK)
    FailSession(what + " " + path + ": the server's answer broke the protocol");
  AddTrace("< refused " + std::to_string(status) + " " + RefusalText(status));
  throw EFTPReplyError(status, what + " " + path + ": " + RefusalText(status));
}

std::string TSFTPSession::ResolvedPath(const char *path, const std::string &what) {
  const SSHText resolved(sftp_canonicalize_path(FSFTP, path));
  if (!resolved)
    FailOperation(what, path);
  // Every later name is taken from here: a path that is not absolute would make them relative
  // to whatever the server likes.
  if (resolved.get()[0] != '/')
    FailSession(what + " " + path + ": the server resolved it to \"" + resolved.get() + "\"",
                kOwnReading);
  return resolved.get();
}

std::string TSFTPSession::RetrieveCurrentDir() {
  RequireConnected();
  return FCurrentDir;
}

void TSFTPSession::ChangeDir(const std::string &path) {
  RequireConnected();
  const std::string full = FullPath(path);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> REALPATH " + full);
  const std::string target = ResolvedPath(full.c_str(), "Cannot change to");
  AddTrace("< " + target);
  AddTrace("> STAT " + target);
  const Attributes attributes(sftp_stat(FSFTP, target.c_str()));
  if (!attributes)
    FailOperation("Cannot change to", target);
  if (TypeOf(*attributes) != TSFTPEntryType::Directory) {
    AddTrace("< not a directory");
    throw EFTPReplyError(SSH_FX_FAILURE, "Cannot change to " + target + ": Not a directory");
  }
  AddTrace("< directory");
  FCurrentDir = target;
}

void TSFTPSession::ChangeDirUp() {
  ChangeDir(JoinPath(FCurrentDir, ".."));
}

void TSFTPSession::RunOnPath(const char *verb, const std::string &name, const std::string &what,
                             const std::function<int(const char *path)> &request) {
  RequireConnected();
  const std::string full = FullPath(name);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace(std::string("> ") + verb + " " + full);
  if (request(full.c_str()) != SSH_OK)
    FailOperation(what, full);
  AddTrace("< ok");
}

void TSFTPSession::MakeDir(const std::string &name) {
  RunOnPath("MKDIR", name, "Cannot make directory",
            [this](const char *path) { return sftp_mkdir(FSFTP, path, kNewDirectoryMode); });
}

void TSFTPSession::RemoveDir(const std::string &path) {
  RunOnPath("RMDIR", path, "Cannot remove directory",
            [this](const char *full) { return sftp_rmdir(FSFTP, full); });
}

void TSFTPSession::Delete(const std::string &name) {
  RunOnPath("REMOVE", name, "Cannot delete",
            [this](const char *path) { return sftp_unlink(FSFTP, path); });
}

void TSFTPSession::Rename(const std::string &from, const std::string &to) {
  RequireConnected();
  const std::string source = FullPath(from);
  const std::string target = FullPath(to);
  // OpenSSH refuses to replace with protocol version 3, but other servers replace: asking
  // first keeps the rule the same everywhere.
  if (Exists(target))
    throw EFTPReplyError(SSH_FX_FAILURE,
                         "Cannot rename " + source + " to " + target + ": the target exists");
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> RENAME " + source + " " + target);
  if (sftp_rename(FSFTP, source.c_str(), target.c_str()) != SSH_OK)
    FailOperation("Cannot rename", source);
  AddTrace("< ok");
}

std::int64_t TSFTPSession::Size(const std::string &name) {
  RequireConnected();
  const std::string full = FullPath(name);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> STAT " + full);
  const Attributes attributes(sftp_stat(FSFTP, full.c_str()));
  if (!attributes)
    FailOperation("No size of", full);
  if (TypeOf(*attributes) != TSFTPEntryType::File ||
      !(attributes->flags & SSH_FILEXFER_ATTR_SIZE)) {
    AddTrace("< not a plain file");
    throw EFTPReplyError(SSH_FX_FAILURE, "No size of " + full + ": not a plain file");
  }
  AddTrace("< size " + std::to_string(attributes->size));
  return static_cast<std::int64_t>(attributes->size);
}

std::string TSFTPSession::ModificationTime(const std::string &name) {
  RequireConnected();
  const std::string full = FullPath(name);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> STAT " + full);
  const Attributes attributes(sftp_stat(FSFTP, full.c_str()));
  if (!attributes)
    FailOperation("No time of", full);
  if (!(attributes->flags & SSH_FILEXFER_ATTR_ACMODTIME))
    throw EFTPReplyError(SSH_FX_OP_UNSUPPORTED, "No time of " + full + ": the server gave none");
  const std::time_t when = attributes->mtime;
  std::tm utc{};
  gmtime_r(&when, &utc);
  char text[16];
  std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &utc);
  AddTrace(std::string("< ") + text);
  return text;
}

bool TSFTPSession::Exists(const std::string &name) {
  RequireConnected();
  const std::string full = FullPath(name);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> LSTAT " + full);
  const Attributes attributes(sftp_lstat(FSFTP, full.c_str()));
  if (attributes) {
    AddTrace("< exists");
    return true;
  }
  if (RefusalStatus() != SSH_FX_NO_SUCH_FILE)
    FailOperation("Cannot look for", full);
  AddTrace("< no such file");
  return false;
}

TSFTPEntry TSFTPSession::EntryOf(const std::string &directory,
                                 const sftp_attributes_struct &attributes) {
  TSFTPEntry entry;
  entry.Name = attributes.name;
  entry.Type = TypeOf(attributes);
  if (attributes.flags & SSH_FILEXFER_ATTR_SIZE)
    entry.Size = static_cast<std::int64_t>(attributes.size);
  if (attributes.flags & SSH_FILEXFER_ATTR_ACMODTIME)
    entry.ModificationTime = attributes.mtime;
  if (attributes.flags & SSH_FILEXFER_ATTR_PERMISSIONS)
    entry.Permissions = attributes.permissions;
  if (attributes.flags & SSH_FILEXFER_ATTR_UIDGID) {
    entry.Uid = attributes.uid;
    entry.Gid = attributes.gid;
  }
  if (attributes.owner)
    entry.Owner = attributes.owner;
  if (attributes.group)
    entry.Group = attributes.group;
  if (attributes.longname)
    entry.LongName = attributes.longname;
  if (entry.Type != TSFTPEntryType::Link)
    return entry;
  // A link's own attributes say only that it is one: where it leads takes two more requests.
  const std::string path = JoinPath(directory, entry.Name);
  AddTrace("> READLINK " + path);
  const SSHText target(sftp_readlink(FSFTP, path.c_str()));
  if (!target)
    FailOperation("Cannot read the link", path);
  entry.LinkTarget = target.get();
  AddTrace("< " + entry.LinkTarget);
  AddTrace("> STAT " + path);
  if (const Attributes led(sftp_stat(FSFTP, path.c_str())); led) {
    entry.LinkTargetType = TypeOf(*led);
    AddTrace(entry.LinkTargetType == TSFTPEntryType::Directory ? "< directory"
                                                               : "< not a directory");
  } else if (RefusalStatus() == SSH_FX_NO_SUCH_FILE) {
    AddTrace("< no such file");
  } else {
    FailOperation("Cannot follow the link", path);
  }
  return entry;
}

void TSFTPSession::List(const std::string &path, const EntrySink &sink) {
  RequireConnected();
  const std::string full = FullPath(path);
  SocketWatch::Bound bound(FWatch, FReadTimeout.load());
  AddTrace("> OPENDIR " + full);
  const Dir dir(sftp_opendir(FSFTP, full.c_str()));
  if (!dir)
    FailOperation("Cannot list", full);
  std::size_t count = 0;
  std::size_t listed = 0;
  // A directory never holds a name twice: a name it gave before means the server lists in
  // circles (the same entries forever), which come round to the first names again.
  std::unordered_set<std::string> firstNames;
  while (const Attributes attributes{sftp_readdir(FSFTP, dir.get())}) {
    const std::string name = attributes->name ? attributes->name : "";
    listed += name.size() + (attributes->longname ? std::strlen(attributes->longname) : 0) +
              kAttributeBytes;
    if (listed > kMaxListingBytes)
      throw EFTPError("Listing of " + full + " longer than " + std::to_string(kMaxListingBytes) +
                      " bytes");
    // A name with a "/" would reach outside the directory when it is used.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
      continue;
    if (firstNames.contains(name))
      FailSession("Cannot list " + full + ": the server lists " + name + " twice", kOwnReading);
    if (firstNames.size() < kNamesKeptForCircles)
      firstNames.insert(name);
    sink(EntryOf(full, *attributes));
    ++count;
  }
  if (!sftp_dir_eof(dir.get()))
    FailOperation("Cannot list", full);
  AddTrace("< " + std::to_string(count) + " entries");
}

} // namespace qm
