#include "ftpworker/actions.h"

namespace qm {

std::string JoinPair(const std::string &first, const std::string &second) {
  return first + kPairSeparator + second;
}

std::optional<std::pair<std::string, std::string>> SplitPair(const std::string &param) {
  const std::string separator = kPairSeparator;
  const std::size_t at = param.find(separator);
  if (at == std::string::npos)
    return std::nullopt;
  return std::make_pair(param.substr(0, at), param.substr(at + separator.size()));
}

TFTPCompActionList::~TFTPCompActionList() {
  TFTPCompActionList *next = FNext;
  while (next) {
    TFTPCompActionList *following = next->FNext;
    next->FNext = nullptr;
    delete next;
    next = following;
  }
}

void TFTPCompActionList::AddToList(TFTPCompActionList *request) {
  if (!request)
    return;
  // A walk, not a recursion: the queue has no tail pointer and may grow long.
  TFTPCompActionList *last = this;
  while (last->FNext)
    last = last->FNext;
  last->FNext = request;
}

} // namespace qm
