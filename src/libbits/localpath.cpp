#include "libbits/localpath.h"

namespace qm {

std::string ConcatToFullFileName(std::string_view directory, std::string_view name) {
  if (directory.empty())
    return std::string(name);
  if (name.empty())
    return std::string(directory);
  // The name is never shortened: a shortened name would be the path of a different file.
  std::string full(directory);
  const bool directoryEnds = directory.back() == kLocalSeparator;
  const bool nameBegins = name.front() == kLocalSeparator;
  if (!directoryEnds && !nameBegins)
    full += kLocalSeparator;
  full += directoryEnds && nameBegins ? name.substr(1) : name;
  return full;
}

} // namespace qm
