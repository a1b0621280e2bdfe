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

// Hands out the next sub-mask, without the blanks around it; false once none is left.
bool NextSubMask(std::string_view &mask, std::string_view &subMask) {
  while (!mask.empty()) {
    const std::size_t end = mask.find(';');
    subMask = mask.substr(0, end);
    mask = end == std::string_view::npos ? std::string_view() : mask.substr(end + 1);
    const std::size_t first = subMask.find_first_not_of(' ');
    if (first == std::string_view::npos)
      continue;
    subMask = subMask.substr(first, subMask.find_last_not_of(' ') - first + 1);
    return true;
  }
  return false;
}

bool PassesAll(std::string_view subMask) {
  return subMask == "*.*" || subMask == "*";
}

} // namespace

bool MatchesFileMask(std::string_view name, std::string_view mask) {
  bool anyPattern = false;
  for (std::string_view pattern; NextSubMask(mask, pattern);) {
    anyPattern = true;
    if (PassesAll(pattern) || MatchesPattern(name, pattern))
      return true;
  }
  return !anyPattern;
}

bool FileMaskPassesAll(std::string_view mask) {
  bool anyPattern = false;
  for (std::string_view pattern; NextSubMask(mask, pattern);) {
    anyPattern = true;
    if (PassesAll(pattern))
      return true;
  }
  return !anyPattern;
}

} // namespace qm
