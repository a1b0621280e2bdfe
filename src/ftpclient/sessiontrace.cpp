/*
 * Appends, copies and clears trace lines under one mutex; the enabled flag is read before the
 * lock, so a disabled trace costs no locking.
 */
#include "ftpclient/sessiontrace.h"

namespace qm {

void TSessionTrace::Add(std::string line) {
  if (!FEnabled.load())
    return;
  std::lock_guard lock(FLock);
  FLines.push_back(std::move(line));
}

std::vector<std::string> TSessionTrace::Lines() const {
  std::lock_guard lock(FLock);
  return FLines;
}

std::size_t TSessionTrace::LinesSince(std::size_t first, std::vector<std::string> &lines) const {
  std::lock_guard lock(FLock);
  // Equal is kept: a reader already at the end gets nothing.
  if (first > FLines.size())
    first = 0;
  lines.insert(lines.end(), FLines.begin() + std::ptrdiff_t(first), FLines.end());
  return FLines.size();
}

void TSessionTrace::Clear() {
  std::lock_guard lock(FLock);
  FLines.clear();
}

} // namespace qm
