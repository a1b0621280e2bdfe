#include "libbits/text.h"

#include <algorithm>
#include <cstring>

namespace qm {

namespace {

bool EqualNoCase(char a, char b) {
  return FoldCase(a) == FoldCase(b);
}

} // namespace

int PosNoCase(std::string_view sought, std::string_view text) {
  if (sought.empty() || text.empty())
    return -1;
  const auto found =
      std::search(text.begin(), text.end(), sought.begin(), sought.end(), EqualNoCase);
  if (found == text.end())
    return 0;
  return int(found - text.begin()) + 1; // positions count from 1
}

bool StrEquNoCase(std::string_view first, std::string_view second) {
  return first.size() == second.size() && StartsWithNoCase(second, first);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && prefix.size() <= text.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), EqualNoCase);
}

bool StartsWithExactly(std::string_view text, std::string_view prefix) {
  return !prefix.empty() && text.starts_with(prefix);
}

std::string FieldSep(const char *&cursor, char separator) {
  if (!cursor)
    return {};
  if (separator != '\0')
    while (*cursor == separator)
      ++cursor;
  // strchr would find the terminator itself for a NUL separator: that is the end of the text.
  const char *end = separator != '\0' ? std::strchr(cursor, separator) : nullptr;
  const std::size_t length = end ? std::size_t(end - cursor) : std::strlen(cursor);
  std::string field(cursor, std::min(length, kMaxFieldLength));
  cursor = end ? end + 1 : nullptr;
  return field;
}

std::string DropFirst(std::string_view text, std::size_t count) {
  return count < text.size() ? std::string(text.substr(count)) : std::string();
}

std::string KeepFirst(std::string_view text, std::size_t count) {
  return std::string(text.substr(0, count));
}

} // namespace qm
