#pragma once

// The lookup a node keeps over its child list, so that appending a child and finding one by
// path do not walk the list (a directory can have 100,000 subdirectories).

#include "dirtree/dirrecobj.h"
#include "libbits/text.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace qm {

struct TDirRecObj::ChildList {
  // Every child's path begins with the parent's path (without regard to case), so only the rest
  // tells children apart: that rest, folded to lower case, is a child's key.
  std::unordered_multimap<std::string, TDirRecObj *> byKey;
  // The children whose key holds a separator after its first character, those linked below an
  // ancestor that is not their directory ('/pub/a/b' below '/pub'), normally none; in order, so
  // that all whose path begins with a text (without regard to case) lie side by side.
  std::multimap<std::string, TDirRecObj *> deepByKey;
  TDirRecObj *last = nullptr;
  std::uint64_t nextOrder = 0;
  // Tells this lookup from every other one ever made, so that prepared children can tell
  // whether the list they were prepared for is still the same.
  std::uint64_t stamp = NewStamp();

  ChildList() = default;
  ChildList(const ChildList &other)
      : byKey(other.byKey), deepByKey(other.deepByKey), last(other.last),
        nextOrder(other.nextOrder) {}

  static std::uint64_t NewStamp() {
    static std::atomic<std::uint64_t> made{0};
    return ++made;
  }

  // The key of a path below a parent whose path is `parentLength` characters long.
  static std::string Key(std::string_view path, std::size_t parentLength) {
    std::string key(path.substr(std::min(parentLength, path.size())));
    for (char &c : key)
      c = FoldCase(c);
    return key;
  }

  static bool IsDeep(const std::string &key, char separator) {
    return key.find(separator, 1) != std::string::npos;
  }

  // The child whose path is exactly `path`, whose key is given; or nil.
  TDirRecObj *Find(const std::string &key, const std::string &path) const {
    auto [it, end] = byKey.equal_range(key);
    for (; it != end; ++it)
      if (it->second->FPath == path)
        return it->second;
    return nullptr;
  }

  // Either adds the child to both lookups or, failing, to neither.
  void Insert(TDirRecObj *child, const std::string &key, char separator) {
    const auto added = byKey.emplace(key, child);
    if (!IsDeep(key, separator))
      return;
    try {
      deepByKey.emplace(key, child);
    } catch (...) {
      byKey.erase(added);
      throw;
    }
  }

  void Erase(const TDirRecObj *child, std::size_t parentLength, char separator) {
    const std::string key = Key(child->FPath, parentLength);
    EraseFrom(byKey, key, child);
    if (IsDeep(key, separator))
      EraseFrom(deepByKey, key, child);
  }

private:
  static void EraseFrom(auto &map, const std::string &key, const TDirRecObj *child) {
    auto it = map.find(key);
    while (it->second != child) // the child is among those with its key
      ++it;
    map.erase(it);
  }
};

} // namespace qm
