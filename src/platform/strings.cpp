#include "platform/strings.h"

#include "platform/exception.h"
#include "platform/thread.h"

#include <algorithm>
#include <future>
#include <iterator>

namespace qm {

namespace {
unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
}
} // namespace

bool CollatesBefore(const std::string &a, const std::string &b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const unsigned char fa = FoldAscii(static_cast<unsigned char>(a[i]));
    const unsigned char fb = FoldAscii(static_cast<unsigned char>(b[i]));
    if (fa != fb)
      return fa < fb;
  }
  if (a.size() != b.size())
    return a.size() < b.size();
  return a < b;
}

namespace {

// Sixteen bytes of a text, folded, as two numbers that order as CollatesBefore does where two
// texts differ within them (a text that ends first is padded with zeros, and so comes first).
struct LeadingKey {
  std::uint64_t high = 0, low = 0;
  LeadingKey() = default;
  explicit LeadingKey(const std::string &text) {
    for (std::size_t i = 0; i < 16; ++i) {
      const std::uint64_t byte =
          i < text.size() ? FoldAscii(static_cast<unsigned char>(text[i])) : 0;
      std::uint64_t &word = i < 8 ? high : low;
      word = word << 8 | byte;
    }
  }
  auto operator<=>(const LeadingKey &) const = default;
};

} // namespace

std::vector<std::uint32_t> CollatedOrder(const TStringList &list) {
  struct Entry {
    LeadingKey key;
    std::uint32_t index = 0;
  };
  std::vector<Entry> entries(std::size_t(list.Count()));
  // Most comparisons end in the numbers; the index keeps equal texts in list order, which makes
  // the order total, so that sorting parts apart and merging them gives the same order.
  const auto before = [&list](const Entry &a, const Entry &b) {
    if (a.key != b.key)
      return a.key < b.key;
    const std::string &textA = list.Strings(int(a.index));
    const std::string &textB = list.Strings(int(b.index));
    if (CollatesBefore(textA, textB))
      return true;
    return !CollatesBefore(textB, textA) && a.index < b.index;
  };
  // A long list is keyed and sorted in parts on threads of their own, and the parts are merged
  // pairwise, side by side, as the box waits for the order.
  constexpr std::size_t kMostParts = 4;
  const std::size_t parts =
      std::clamp<std::size_t>(entries.size() / kItemsWorthAThread, 1, kMostParts);
  std::vector<std::size_t> bounds;
  for (std::size_t part = 0; part <= parts; ++part)
    bounds.push_back(entries.size() * part / parts);
  const auto at = [&](std::size_t part) { return entries.begin() + std::ptrdiff_t(bounds[part]); };
  const auto sidebyside = [](std::size_t count, const auto &step) {
    std::vector<std::future<void>> others;
    for (std::size_t i = 1; i < count; ++i)
      others.push_back(std::async(std::launch::async, step, i));
    step(0);
    for (std::future<void> &other : others)
      other.get();
  };
  sidebyside(parts, [&](std::size_t part) {
    for (std::size_t i = bounds[part]; i < bounds[part + 1]; ++i)
      entries[i] = {LeadingKey(list.Strings(int(i))), std::uint32_t(i)};
    std::sort(at(part), at(part + 1), before);
  });
  for (std::size_t width = 1; width < parts; width *= 2) {
    // A part left without a partner waits for the next, wider round.
    const std::size_t pairs = (parts + width - 1) / (2 * width);
    sidebyside(pairs, [&](std::size_t pair) {
      const std::size_t first = 2 * width * pair;
      std::inplace_merge(at(first), at(first + width), at(std::min(first + 2 * width, parts)),
                         before);
    });
  }
  std::vector<std::uint32_t> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    order[i] = entries[i].index;
  return order;
}

void TStringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
}

TStringList::Item &TStringList::at(int index) {
  CheckIndex(index);
  return Writable()[std::size_t(index)];
}

const TStringList::Item &TStringList::at(int index) const {
  CheckIndex(index);
  return (*items_)[std::size_t(index)];
}

TStringList::Items &TStringList::Writable() {
  if (items_.use_count() > 1)
    items_ = std::make_shared<Items>(*items_);
  return *items_;
}

void TStringList::SetString(int index, const std::string &text) {
  if (!sorted_) {
    at(index).text = text;
    return;
  }
  TObject *object = Objects(index);
  Delete(index);
  AddObject(text, object);
}

int TStringList::AddObject(const std::string &text, TObject *object) {
  return AddObject(std::string(text), object);
}

int TStringList::AddObject(std::string &&text, TObject *object) {
  Items &items = Writable();
  if (!sorted_) {
    items.emplace_back(std::move(text), object); // made in place, with no item to move
    return Count() - 1;
  }
  auto position = std::upper_bound(
      items.begin(), items.end(), text,
      [](const std::string &t, const Item &item) { return CollatesBefore(t, item.text); });
  position = items.insert(position, Item{std::move(text), object});
  return int(position - items.begin());
}

void TStringList::AddItems(Items &from) {
  if (sorted_) {
    for (Item &item : from)
      AddObject(std::move(item.text), item.object);
    return;
  }
  Items &items = Writable();
  items.insert(items.end(), std::make_move_iterator(from.begin()),
               std::make_move_iterator(from.end()));
}

void TStringList::InsertObject(int index, const std::string &text, TObject *object) {
  if (sorted_) {
    AddObject(text, object);
    return;
  }
  if (index < 0 || index > Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  Items &items = Writable();
  items.insert(items.begin() + index, Item{text, object});
}

void TStringList::Delete(int index) {
  CheckIndex(index);
  Items &items = Writable();
  items.erase(items.begin() + index);
}

TStringList::Items &TStringList::Emptied() {
  if (items_.use_count() > 1)
    items_ = std::make_shared<Items>();
  else
    items_->clear();
  return *items_;
}

void TStringList::Assign(const TStringList &other) {
  if (&other == this)
    return;
  Emptied() = *other.items_;
  if (sorted_ && !other.sorted_)
    SortItems();
}

int TStringList::IndexOf(const std::string &text) const {
  const Items &items = *items_;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].text == text)
      return int(i);
  return -1;
}

void TStringList::SortItems() {
  Items &items = Writable();
  std::stable_sort(items.begin(), items.end(),
                   [](const Item &a, const Item &b) { return CollatesBefore(a.text, b.text); });
}

void TStringList::SetSorted(bool sorted) {
  if (sorted && !sorted_)
    SortItems();
  sorted_ = sorted;
}

} // namespace qm
