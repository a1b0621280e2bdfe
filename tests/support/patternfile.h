#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::test {

// Writes size bytes that differ with seed and position (no two 4 KiB blocks alike), without
// holding the file in memory.
inline void WritePatternFile(const std::string &path, std::uint64_t size, std::uint32_t seed) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  std::vector<char> block(1 << 20);
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::uint64_t written = 0; written < size;) {
    for (char &byte : block) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<char>(state >> 24);
    }
    const auto count =
        static_cast<std::streamsize>(std::min<std::uint64_t>(block.size(), size - written));
    file.write(block.data(), count);
    written += static_cast<std::uint64_t>(count);
  }
  if (!file.flush())
    throw std::runtime_error("cannot write " + path);
}

// Whether the two files hold the same bytes, read a piece at a time.
inline bool SameBytes(const std::string &a, const std::string &b) {
  std::ifstream first(a, std::ios::binary), second(b, std::ios::binary);
  if (!first || !second)
    return false;
  std::vector<char> left(1 << 20), right(1 << 20);
  for (;;) {
    first.read(left.data(), static_cast<std::streamsize>(left.size()));
    second.read(right.data(), static_cast<std::streamsize>(right.size()));
    if (first.gcount() != second.gcount())
      return false;
    if (!std::equal(left.begin(), left.begin() + first.gcount(), right.begin()))
      return false;
    if (first.gcount() == 0)
      return true;
  }
}

// Every entry below root, as relative paths ("a/", "a/b.txt"), sorted: directories end in "/".
inline std::vector<std::string> TreeEntries(const std::string &root) {
  std::vector<std::string> entries;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = entry.path().lexically_relative(root).string();
    entries.push_back(entry.is_directory() ? relative + "/" : relative);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

} // namespace qm::test
