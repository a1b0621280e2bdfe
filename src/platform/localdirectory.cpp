#include "platform/localdirectory.h"

#include "libbits/localpath.h"
#include "platform/inouterror.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace qm {

namespace {

EInOutError ReadError(const std::string &directory, int code) {
  return EInOutError("Cannot read directory " + directory + ": " + std::strerror(code), code);
}

// A path holding a NUL would name a shorter path at the system's interface.
bool HoldsNul(const std::string &path) {
  return path.find('\0') != std::string::npos;
}

bool StatPath(const std::string &path, struct stat &status) {
  return !HoldsNul(path) && ::stat(path.c_str(), &status) == 0;
}

// The entry's kind as the directory read gave it, asking the system only for links and for file
// systems that do not say.
bool IsDirectoryEntry(int directoryHandle, const dirent &entry) {
  if (entry.d_type == DT_DIR)
    return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
    return false;
  struct stat status {};
  return ::fstatat(directoryHandle, entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

std::vector<TLocalEntry> ReadLocalDirectory(const std::string &directory) {
  if (HoldsNul(directory))
    throw ReadError(directory, EINVAL);
  DIR *stream = ::opendir(directory.c_str());
  if (!stream)
    throw ReadError(directory, errno);
  const std::unique_ptr<DIR, int (*)(DIR *)> closer(stream, ::closedir);
  std::vector<TLocalEntry> entries;
  for (;;) {
    errno = 0;
    const dirent *entry = ::readdir(stream);
    if (!entry) {
      if (errno != 0)
        throw ReadError(directory, errno);
      return entries;
    }
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..")
      entries.push_back(TLocalEntry{std::string(name), IsDirectoryEntry(::dirfd(stream), *entry)});
  }
}

bool DirectoryExists(const std::string &path) {
  struct stat status {};
  return StatPath(path, status) && S_ISDIR(status.st_mode);
}

bool IsProgramFile(const std::string &path) {
  struct stat status {};
  return StatPath(path, status) && S_ISREG(status.st_mode) &&
         (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

std::string ExpandLocalPath(const std::string &path) {
  if (HoldsNul(path))
    throw EInOutError("Invalid directory name " + path, EINVAL);
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path.empty() ? "." : path, error);
  if (error)
    throw EInOutError("Cannot find the current directory: " + error.message(), error.value());
  std::string text = full.lexically_normal().string();
  while (text.size() > 1 && text.back() == kLocalSeparator)
    text.pop_back();
  return text;
}

} // namespace qm
