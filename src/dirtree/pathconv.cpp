#include "dirtree/dirrecobj.h"
#include "libbits/localpath.h"
#include "libbits/text.h"
#include "platform/canvas.h"

#include <algorithm>

namespace qm {

namespace {

const char kEllipsis[] = "...";

std::string WithoutLeading(const std::string &text, char separator) {
  return DropFirst(text, std::min(text.find_first_not_of(separator), text.size()));
}

void ReplaceAll(std::string &text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
}

// Whether a relative local name climbs out of the directory it is meant to lie in.
bool ClimbsOut(const std::string &relative) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = relative.find(kLocalSeparator, start);
    if (relative.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
        0)
      return true;
    if (end == std::string::npos)
      return false;
    start = end + 1;
  }
}

} // namespace

std::string TDirRecObj::BuildRelativeLocalPathName(const std::string &serverName,
                                                   const std::string &localDirectory) const {
  std::string relative = serverName;
  if (!FPath.empty()) {
    if (!StartsWithExactly(serverName, FPath))
      return {};
    relative = DropFirst(serverName, FPath.size());
  }
  relative = WithoutLeading(relative, FSeparator);
  if (FSeparator != kLocalSeparator)
    ReplaceAll(relative, FSeparator, kLocalSeparator);
  // A server's name must not reach a local file outside the local directory.
  if (ClimbsOut(relative))
    return {};
  // Nothing left (the node's own path) names the local directory itself.
  return ConcatToFullFileName(localDirectory, relative);
}

std::string TDirRecObj::BuildRelativeNetPathName(const std::string &localName,
                                                 const std::string &localDirectory) const {
  std::string relative = localName;
  if (!localDirectory.empty()) {
    if (!StartsWithExactly(localName, localDirectory))
      return {};
    relative = DropFirst(localName, localDirectory.size());
  }
  const std::size_t colon = relative.find(':'); // a drive letter
  if (colon != std::string::npos)
    relative = DropFirst(relative, colon + 1);
  relative = WithoutLeading(relative, kLocalSeparator);
  if (FSeparator != kLocalSeparator)
    ReplaceAll(relative, kLocalSeparator, FSeparator);

  if (FPath.empty())
    return FSeparator + relative;
  // Nothing left (the local directory itself) names this node's directory.
  if (relative.empty() || FPath.back() == FSeparator)
    return FPath + relative;
  return FPath + FSeparator + relative;
}

std::string TDirRecObj::MakeFullNetFileName(const std::string &fileName) const {
  const std::size_t delimiter = fileName.find_last_of(std::string{kLocalSeparator, ':'});
  const std::string filePart =
      delimiter == std::string::npos ? fileName : DropFirst(fileName, delimiter + 1);
  if (FPath.size() == 1 && FPath[0] == FSeparator) // the root "/"
    return FPath + filePart;
  return FPath + FSeparator + filePart;
}

std::string TDirRecObj::MinimiseName(int maxWidth, const TCanvas &canvas) const {
  std::string candidate = FPath;
  // The parent path with its trailing separator; each pass drops its leading component.
  std::string head = KeepFirst(FPath, FPath.size() - std::min(FName.size(), FPath.size()));
  while (!head.empty() && canvas.TextWidth(candidate) > maxWidth) {
    const std::size_t separator = head.find(FSeparator);
    head =
        separator == std::string::npos ? std::string() : kEllipsis + DropFirst(head, separator + 1);
    candidate = head + FName;
  }
  return candidate;
}

} // namespace qm
