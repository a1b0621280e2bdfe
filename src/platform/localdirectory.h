#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One entry of a local directory: its name, bytes as the system gave them.
struct TLocalEntry {
  std::string name;
  bool directory = false;
};

// Every entry of the local directory named by a full path, in the order the system reads them,
// without "." and "..". The directory is opened by that path: the process's current directory is
// neither used nor changed. A link counts as what it points to; an entry whose kind cannot be
// read (a dangling link, an entry removed during the read) counts as a file, since its name is
// still there. Raises EInOutError when the directory cannot be opened or read.
std::vector<TLocalEntry> ReadLocalDirectory(const std::string &directory);

bool DirectoryExists(const std::string &path);
// A plain file that some execute permission bit makes a program.
bool IsProgramFile(const std::string &path);
// On this system a name that begins with "." is hidden.
inline bool IsHiddenName(std::string_view name) {
  return !name.empty() && name.front() == '.';
}

// The absolute form of a local path, "." and ".." steps resolved by the text, with no separator
// at its end but the root's. A relative path (an empty one too) is taken from the current
// directory, which is read, never changed. Raises EInOutError when it cannot be formed.
std::string ExpandLocalPath(const std::string &path);

} // namespace qm
