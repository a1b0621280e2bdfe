// The file mask: wildcard patterns separated by ';', each against the whole short name, as the
// local boxes match theirs; directories pass every mask, so that the way on is never hidden.
#include "filebox/netfilebox.h"
#include "platform/filemask.h"

namespace qm {

bool TINetFileBx::MaskApplies() const {
  return !FileMaskPassesAll(FMask);
}

bool TINetFileBx::MatchMask(const std::string &fileName) const {
  return IsDirectoryText(fileName) || MatchesFileMask(fileName, FMask);
}

} // namespace qm
