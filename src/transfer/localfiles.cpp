#include "transfer/localfiles.h"

#include "libbits/localpath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace qm {

namespace {

constexpr char kPartialSuffix[] = ".qmpart";

[[noreturn]] void FailWithErrno(const std::string &what, const std::string &path) {
  throw ETransferError(what + " " + path + ": " + std::strerror(errno));
}

} // namespace

std::string LocalChildPath(const std::string &folder, const std::string &name) {
  if (name.empty() || name == "." || name == "..")
    throw ETransferError("The name \"" + name + "\" is no file name; it was not written");
  // Both separators: a name from a server with backslash paths must not climb either.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    throw ETransferError("The name \"" + name +
                         "\" holds a separator or NUL byte, which would write outside " + folder +
                         "; it was not written");
  // The partial file's name is the longest this name needs.
  if (PartialName(name).size() > NAME_MAX)
    throw ETransferError("The name \"" + name + "\" is longer than the local system takes");
  return ConcatToFullFileName(folder, name);
}

std::string PartialName(const std::string &name) {
  return "." + name + kPartialSuffix;
}

bool LocalExists(const std::string &path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::int64_t LocalFileSize(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    return -1;
  return info.st_size;
}

void EnsureLocalDirectory(const std::string &path) {
  if (::mkdir(path.c_str(), 0777) == 0)
    return;
  struct stat info {};
  if (errno == EEXIST && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    return;
  FailWithErrno("Cannot make the directory", path);
}

void RemoveLocalFile(const std::string &path) {
  ::unlink(path.c_str());
}

LocalFile LocalFile::ForWriting(const std::string &path, bool append) {
  // O_NOFOLLOW: a link planted under the partial name must not redirect the bytes.
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0)
    FailWithErrno("Cannot write", path);
  return LocalFile(fd, path);
}

LocalFile LocalFile::ForReading(const std::string &path, std::int64_t offset) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    FailWithErrno("Cannot read", path);
  LocalFile file(fd, path);
  if (offset > 0 && ::lseek(fd, offset, SEEK_SET) != offset)
    FailWithErrno("Cannot read", path);
  return file;
}

LocalFile::LocalFile(LocalFile &&other) noexcept : FFd(other.FFd), FPath(std::move(other.FPath)) {
  other.FFd = -1;
}

LocalFile::~LocalFile() {
  if (FFd >= 0)
    ::close(FFd);
}

void LocalFile::Write(const char *data, std::size_t size) {
  while (size > 0) {
    const ssize_t count = ::write(FFd, data, size);
    if (count < 0 && errno == EINTR)
      continue;
    if (count <= 0)
      FailWithErrno("Cannot write", FPath);
    data += count;
    size -= static_cast<std::size_t>(count);
  }
}

std::size_t LocalFile::Read(char *buffer, std::size_t size) {
  for (;;) {
    const ssize_t count = ::read(FFd, buffer, size);
    if (count >= 0)
      return static_cast<std::size_t>(count);
    if (errno != EINTR)
      FailWithErrno("Cannot read", FPath);
  }
}

void LocalFile::Close() {
  const int fd = FFd;
  FFd = -1;
  if (fd >= 0 && ::close(fd) != 0)
    FailWithErrno("Cannot write", FPath);
}

void PutIntoPlace(const std::string &partial, const std::string &final, bool overwrite) {
  if (overwrite) {
    if (::rename(partial.c_str(), final.c_str()) != 0)
      FailWithErrno("Cannot rename to", final);
    return;
  }
  // A hard link never replaces what is there; the partial name goes once the link stands.
  if (::link(partial.c_str(), final.c_str()) != 0) {
    if (errno == EEXIST)
      throw ETransferError(final + " exists; it was not overwritten");
    FailWithErrno("Cannot rename to", final);
  }
  ::unlink(partial.c_str());
}

} // namespace qm
