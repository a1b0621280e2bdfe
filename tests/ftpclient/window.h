#pragma once

#include <string>

namespace qm::test {

// Characters first to last of a text, counted from 1 (fewer when the text is shorter): the
// window in which the directory box reads a socket error number.
inline std::string CharactersFromTo(const std::string &text, std::size_t first, std::size_t last) {
  if (first > text.size())
    return std::string();
  return text.substr(first - 1, last - first + 1);
}

inline std::string SocketErrorWindow(const std::string &message) {
  return CharactersFromTo(message, 12, 19);
}

} // namespace qm::test
