#include "transfer/localfiles.h"

#include "libbits/localpath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio> // renameat2
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace qm {

namespace {

constexpr std::string_view kPartialSuffix = ".qmpart";
constexpr std::size_t kRandomDigits = 16;
// ".", ".", ORIGIN, ".", RANDOM and the suffix around the name.
constexpr std::size_t kPartialFrame = 3 + 16 + kRandomDigits + kPartialSuffix.size();

std::string HexNumber(std::uint64_t value) {
  char text[kRandomDigits + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::string RandomPart() {
  static thread_local std::mt19937_64 generator{[] {
    std::random_device device;
    return (std::uint64_t{device()} << 32) ^ device();
  }()};
  return HexNumber(generator());
}

// ".NAME.ORIGIN.", with NAME cut to leave room for the rest.
std::string PartialPrefix(const std::string &name, const std::string &origin) {
  const std::size_t room = NAME_MAX > kPartialFrame ? NAME_MAX - kPartialFrame : 0;
  return "." + name.substr(0, room) + "." + origin + ".";
}

[[noreturn]] void FailWithErrno(const std::string &what, const std::string &path) {
  const std::string text = what + " " + path + ": " + std::strerror(errno);
  if (errno == ENOSPC || errno == EDQUOT)
    throw ELocalDiskFull(text);
  throw ETransferError(text);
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
  if (name.size() > NAME_MAX)
    throw ETransferError("The name \"" + name + "\" is longer than the local system takes");
  return ConcatToFullFileName(folder, name);
}

std::string PartialName(const std::string &name, const std::string &origin) {
  return PartialPrefix(name, origin) + RandomPart() + std::string(kPartialSuffix);
}

bool IsPartialName(const std::string &name) {
  return name.size() > kPartialSuffix.size() + 1 && name.front() == '.' &&
         name.ends_with(kPartialSuffix);
}

bool IsPartialOf(const std::string &partial, const std::string &name, const std::string &origin) {
  const std::string prefix = PartialPrefix(name, origin);
  if (partial.size() != prefix.size() + kRandomDigits + kPartialSuffix.size() ||
      !partial.starts_with(prefix) || !partial.ends_with(kPartialSuffix))
    return false;
  const std::string_view random = std::string_view(partial).substr(prefix.size(), kRandomDigits);
  return random.find_first_not_of("0123456789abcdef") == std::string_view::npos;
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

std::int64_t LocalModificationTime(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return 0;
  return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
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

LocalFile LocalFile::ForNewPartial(const std::string &path) {
  // O_EXCL: a name that is there already (a planted link included) is never written through.
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0)
    FailWithErrno("Cannot write", path);
  LocalFile file(fd, path);
  // Held from the start, so that no transfer takes it up while this one writes it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    FailWithErrno("Cannot hold", path);
  return file;
}

std::optional<LocalFile> LocalFile::ForResuming(const std::string &path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return std::nullopt;
  LocalFile file(fd, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
    return std::nullopt;
  return file;
}

std::int64_t LocalFile::Size() const {
  struct stat info {};
  return ::fstat(FFd, &info) == 0 ? info.st_size : -1;
}

void LocalFile::Truncate() {
  if (::ftruncate(FFd, 0) != 0)
    FailWithErrno("Cannot write", FPath);
}

std::vector<std::string> LocalPartialsIn(const std::string &folder) {
  std::vector<std::string> partials;
  DIR *directory = ::opendir(folder.c_str());
  while (const dirent *entry = directory ? ::readdir(directory) : nullptr)
    if (IsPartialName(entry->d_name))
      partials.push_back(entry->d_name);
  if (directory)
    ::closedir(directory);
  return partials;
}

LocalPartial OpenLocalPartial(const std::string &folder, const std::string &name,
                              const std::string &origin, std::int64_t maxKept,
                              const std::vector<std::string> &present) {
  if (maxKept > 0) {
    for (const std::string &candidate : present) {
      if (!IsPartialOf(candidate, name, origin))
        continue;
      const std::string path = ConcatToFullFileName(folder, candidate);
      std::optional<LocalFile> file = LocalFile::ForResuming(path);
      const std::int64_t kept = file ? file->Size() : -1;
      if (kept > 0 && kept <= maxKept)
        return {std::move(*file), path, kept};
    }
  }
  const std::string path = ConcatToFullFileName(folder, PartialName(name, origin));
  return {LocalFile::ForNewPartial(path), path, 0};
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

std::int64_t AppendLocalFile(LocalFile &file, const std::string &path, std::int64_t most) {
  LocalFile source = LocalFile::ForReading(path, 0);
  std::vector<char> buffer(1 << 16);
  std::int64_t copied = 0;
  while (copied < most) {
    const std::size_t wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(most - copied, std::int64_t(buffer.size())));
    const std::size_t count = source.Read(buffer.data(), wanted);
    if (count == 0)
      break;
    file.Write(buffer.data(), count);
    copied += static_cast<std::int64_t>(count);
  }
  return copied;
}

void PutIntoPlace(const std::string &partial, const std::string &final, bool overwrite) {
  if (overwrite) {
    if (::rename(partial.c_str(), final.c_str()) != 0)
      FailWithErrno("Cannot rename to", final);
    return;
  }
  // A rename that never replaces; where the file system lacks it, a hard link, which never
  // replaces either (the partial name goes once the link stands).
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0)
    return;
  if (errno == EEXIST)
    throw ETransferError(final + " exists; it was not overwritten");
  if (errno != EINVAL && errno != ENOSYS)
    FailWithErrno("Cannot rename to", final);
#endif
  if (::link(partial.c_str(), final.c_str()) != 0) {
    if (errno == EEXIST)
      throw ETransferError(final + " exists; it was not overwritten");
    FailWithErrno("Cannot rename to", final);
  }
  ::unlink(partial.c_str());
}

} // namespace qm
