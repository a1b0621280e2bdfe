#include "platform/filemask.h"

#include "libbits/text.h"

namespace qm {

namespace {

// Walks name and pattern together; at a mismatch the last "*" takes one more character.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t starAt = std::string_view::npos, resumeAt = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
      ++n;
      ++p;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

} // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  bool anyPattern = false;
  while (!mask.empty()) {
    const std::size_t end = mask.find(';');
    const std::string_view pattern = mask.substr(0, end);
    mask = end == std::string_view::npos ? std::string_view() : mask.substr(end + 1);
    if (pattern.empty())
      continue;
    anyPattern = true;
    if (pattern == "*.*" || MatchesPattern(name, pattern))
      return true;
  }
  return !anyPattern;
}

} // namespace qm
