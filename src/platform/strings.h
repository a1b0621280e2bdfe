#pragma once

#include "platform/object.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Orders texts as the sorted lists and list boxes do: ASCII letters without regard to case,
// ties broken by the bytes, so that the order is total and repeatable.
bool CollatesBefore(const std::string &a, const std::string &b);
// CollatesBefore, except that the texts that begin with `first` (when it is not 0) come before
// all others: the directories of a file box, whatever its file names begin with.
inline bool SortsBefore(const std::string &a, const std::string &b, char first) {
  if (first != 0) {
    const bool aFirst = !a.empty() && a[0] == first;
    const bool bFirst = !b.empty() && b[0] == first;
    if (aFirst != bFirst)
      return aFirst;
  }
  return CollatesBefore(a, b);
}

class TStringList;

// The indexes of the list's items in the order of CollatesBefore, equal texts in list order: the
// order a sorted list box shows them in. A worker works it out, so that a box takes the items in
// order and need not sort them itself.
std::vector<std::uint32_t> CollatedOrder(const TStringList &list);

// A list of texts, each with one attached object reference (not owned).
//
// Sharing: SharedItems hands out the items as they are, without copying them; they stay as they
// are, at the same addresses, for as long as anyone holds them, because the list copies its items
// before its first change while they are shared. Reads never copy. A list whose items were shared
// is changed only on the thread that shared them; the holders may let go of them on any thread.
class TStringList : public TObject {
public:
  struct Item {
    // Spelled out so that emplace_back builds an item in place with every compiler, also
    // those without parenthesised aggregate initialisation.
    Item(std::string itemText, TObject *itemObject)
        : text(std::move(itemText)), object(itemObject) {}
    std::string text;
    TObject *object = nullptr;
  };
  using Items = std::vector<Item>;

  TStringList() : items_(std::make_shared<Items>()) {}

  int Count() const { return int(items_->size()); }
  const std::string &Strings(int index) const { return at(index).text; }
  void SetString(int index, const std::string &text);
  TObject *Objects(int index) const { return at(index).object; }
  void SetObject(int index, TObject *object) { at(index).object = object; }

  // Appends, or in a sorted list inserts after every item that does not collate after it;
  // returns the index the item landed at.
  int Add(const std::string &text) { return AddObject(text, nullptr); }
  int AddObject(const std::string &text, TObject *object);
  int AddObject(std::string &&text, TObject *object);
  // Appends the items, moved out of `from`, in their order (a sorted list puts each where it
  // belongs).
  void AddItems(Items &from);
  // Room for count items, so that filling a list of known length allocates once.
  void Reserve(int count) { Writable().reserve(std::size_t(std::max(count, 0))); }
  // Insert at a position is for unsorted lists; a sorted list keeps its order and adds instead.
  void Insert(int index, const std::string &text) { InsertObject(index, text, nullptr); }
  void InsertObject(int index, const std::string &text, TObject *object);
  void Delete(int index);
  void Clear() { Emptied(); }
  // Exchanges the contents (texts, objects and sorted setting) in constant time.
  void Swap(TStringList &other) noexcept {
    items_.swap(other.items_);
    std::swap(sorted_, other.sorted_);
  }
  // Copies texts and objects; keeps this list's sorted setting (and sorts when it is on).
  void Assign(const TStringList &other);

  // The items as they are now, for a holder that refers to their texts instead of copying them.
  std::shared_ptr<const Items> SharedItems() const { return items_; }

  // Exact (case-sensitive) search; -1 when absent.
  int IndexOf(const std::string &text) const;

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);

private:
  Item &at(int index);
  const Item &at(int index) const;
  void CheckIndex(int index) const;
  // The items to change: copied first while others hold them.
  Items &Writable();
  // The items emptied, to fill anew: shared ones are left to their holders, not copied.
  Items &Emptied();
  void SortItems();

  std::shared_ptr<Items> items_; // never nil
  bool sorted_ = false;
};

} // namespace qm
