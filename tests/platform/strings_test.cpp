#include "platform/strings.h"

#include "platform/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>

namespace qm {
namespace {

std::vector<std::string> Texts(const TStringList &list) {
  std::vector<std::string> texts;
  for (int i = 0; i < list.Count(); ++i)
    texts.push_back(list.Strings(i));
  return texts;
}

// The order a box shows a list in, worked out ahead: as a stable sort of the texts, also for
// texts that differ only past their first eight bytes, in case, or by bytes outside ASCII, and
// for a list long enough to be sorted in parts, with equal texts on both sides of a part's end.
TEST(CollatedOrder, AsAStableSortOfTheTexts) {
  for (const int count : {3000, 50'000, 70'000}) {
    std::mt19937 random(17);
    const char bytes[] = {'a', 'A', 'b', '/', '\t', ' ', '\0', char(0xe9), 'Z', '_'};
    TStringList list;
    for (int i = 0; i < count; ++i) {
      std::string text = i % 3 ? "prefix-" : "";
      for (std::size_t length = random() % 12; length > 0; --length)
        text += bytes[random() % sizeof bytes];
      list.Add(text);
    }
    std::vector<std::uint32_t> expected(std::size_t(list.Count()));
    std::iota(expected.begin(), expected.end(), 0u);
    std::stable_sort(expected.begin(), expected.end(), [&list](std::uint32_t a, std::uint32_t b) {
      return CollatesBefore(list.Strings(int(a)), list.Strings(int(b)));
    });
    EXPECT_EQ(CollatedOrder(list), expected) << count;
  }
  EXPECT_TRUE(CollatedOrder(TStringList()).empty());
}

TEST(StringList, SortedInsertionOrder) {
  struct Case {
    std::vector<std::string> added;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{"b", "a", "c"}, {"a", "b", "c"}},
      {{"beta", "Alpha", "alpha", "ALPHA"}, {"ALPHA", "Alpha", "alpha", "beta"}},
      {{"a", "A"}, {"A", "a"}},                         // ties broken by bytes
      {{"ab", "a", "abc"}, {"a", "ab", "abc"}},         // prefixes first
      {{"Zed", "_x", "zed"}, {"_x", "Zed", "zed"}},     // letters fold to lower case, after "_"
      {{"\xC3\xA9", "e", "f"}, {"e", "f", "\xC3\xA9"}}, // bytes above 127 after ASCII
  };
  for (const Case &c : cases) {
    TStringList list;
    list.SetSorted(true);
    for (const std::string &text : c.added)
      list.Add(text);
    EXPECT_EQ(Texts(list), c.expected);
  }
}

TEST(StringList, EqualItemsLandAfterExistingOnesWithTheirObjects) {
  TObject first, second;
  TStringList list;
  list.SetSorted(true);
  EXPECT_EQ(list.AddObject("x", &first), 0);
  EXPECT_EQ(list.AddObject("x", &second), 1);
  EXPECT_EQ(list.AddObject("a", nullptr), 0);
  EXPECT_EQ(list.Objects(1), &first);
  EXPECT_EQ(list.Objects(2), &second);
}

TEST(StringList, UnsortedInsertDeleteAssign) {
  TObject glyph;
  TStringList list;
  list.Add("one");
  list.Add("three");
  list.InsertObject(1, "two", &glyph);
  list.Insert(0, "zero");
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"zero", "one", "two", "three"}));
  list.Delete(0);
  EXPECT_EQ(list.Objects(1), &glyph);
  EXPECT_EQ(list.IndexOf("three"), 2);
  EXPECT_EQ(list.IndexOf("THREE"), -1);

  TStringList sorted;
  sorted.SetSorted(true);
  sorted.Assign(list);
  EXPECT_EQ(Texts(sorted), (std::vector<std::string>{"one", "three", "two"}));
  EXPECT_EQ(sorted.Objects(2), &glyph);
}

// Items moved in as a run keep their objects, and land as Add would put them one by one.
TEST(StringList, AddItemsMovesARunInOrderOrIntoTheSortedPlaces) {
  TObject glyph;
  for (const bool sorted : {false, true}) {
    TStringList list;
    list.SetSorted(sorted);
    list.Add("m");
    TStringList::Items run{{"z", &glyph}, {"a", nullptr}};
    list.AddItems(run);
    EXPECT_EQ(Texts(list), sorted ? (std::vector<std::string>{"a", "m", "z"})
                                  : (std::vector<std::string>{"m", "z", "a"}));
    EXPECT_EQ(list.Objects(list.IndexOf("z")), &glyph);
  }
}

TEST(StringList, SwapExchangesContentsAndSorting) {
  TObject glyph;
  TStringList names, other;
  names.SetSorted(true);
  names.AddObject("b", &glyph);
  other.Add("z");
  other.Add("a");
  names.Swap(other);
  EXPECT_EQ(Texts(names), (std::vector<std::string>{"z", "a"}));
  EXPECT_FALSE(names.Sorted());
  EXPECT_TRUE(other.Sorted());
  EXPECT_EQ(other.Objects(0), &glyph);
}

// Items handed out stay as they were, at the same addresses, whatever the list does next; reads
// leave them shared.
TEST(StringList, SharedItemsStayAsTheyWereWhateverTheListDoes) {
  TObject glyph;
  const std::pair<const char *, std::function<void(TStringList &)>> changes[] = {
      {"SetString", [](TStringList &list) { list.SetString(0, "changed"); }},
      {"SetObject", [&glyph](TStringList &list) { list.SetObject(0, &glyph); }},
      {"Add", [](TStringList &list) { list.Add("c"); }},
      {"Insert", [](TStringList &list) { list.Insert(0, "c"); }},
      {"Delete", [](TStringList &list) { list.Delete(0); }},
      {"Clear", [](TStringList &list) { list.Clear(); }},
      {"Reserve", [](TStringList &list) { list.Reserve(1000); }},
      {"AddItems",
       [](TStringList &list) {
         TStringList::Items more{{"c", nullptr}};
         list.AddItems(more);
       }},
      {"SetSorted", [](TStringList &list) { list.SetSorted(true); }},
      {"Assign", [](TStringList &list) { list.Assign(TStringList()); }},
      {"Swap", [](TStringList &list) { TStringList().Swap(list); }},
  };
  for (const auto &[name, change] : changes) {
    TStringList list;
    list.Add("b");
    list.Add("a");
    const std::shared_ptr<const TStringList::Items> shared = list.SharedItems();
    const std::string *first = &(*shared)[0].text;
    list.Strings(1);
    list.Objects(1);
    list.IndexOf("a");
    EXPECT_EQ(list.SharedItems(), shared) << name;
    change(list);
    EXPECT_NE(list.SharedItems(), shared) << name;
    ASSERT_EQ(shared->size(), 2u) << name;
    EXPECT_EQ(&(*shared)[0].text, first) << name;
    EXPECT_EQ((*shared)[0].text, "b") << name;
    EXPECT_EQ((*shared)[0].object, nullptr) << name;
    EXPECT_EQ((*shared)[1].text, "a") << name;
  }
}

TEST(StringList, OutOfRangeIsAnErrorNotACrash) {
  TStringList list;
  list.Add("a");
  EXPECT_THROW(list.Strings(1), Exception);
  EXPECT_THROW(list.Delete(-1), Exception);
  EXPECT_THROW(list.Insert(3, "x"), Exception);
}

} // namespace
} // namespace qm
