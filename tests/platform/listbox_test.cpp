#include "platform/listbox.h"

#include "platform/edit.h"
#include "platform/exception.h"
#include "platform/strings.h"
#include "support/pump.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <random>
#include <set>

namespace qm {
namespace {

// The probe box stays under 96 pixels high: Qt's raster engine splits taller fills over a
// thread pool whose locks ThreadSanitizer cannot see (Qt is not instrumented).
constexpr int kRow = 8;   // item height of the probe box
constexpr int kRows = 10; // rows of its client area

// A list box that records what the platform asks of it.
class ProbeBox : public TCustomListBox {
public:
  explicit ProbeBox(TComponent *owner = nullptr) : TCustomListBox(owner) {
    setFrameShape(QFrame::NoFrame); // client area = widget, less the scroll bar's width
    SetItemHeight(kRow);
    resize(200, kRow * kRows);
    OnClick = [this](TObject *sender) {
      EXPECT_EQ(sender, static_cast<TObject *>(this));
      ++clicks;
    };
    OnDblClick = [this](TObject *) { ++doubleClicks; };
  }

  struct Drawn {
    int index;
    QRect rect;
    TOwnerDrawState state;
    QColor brush;
    QColor font;
  };
  std::vector<Drawn> drawn;
  int creates = 0;
  int fontChanges = 0;
  int clicks = 0;
  int doubleClicks = 0;

  std::vector<int> DrawnRows() const {
    std::vector<int> rows;
    for (const Drawn &d : drawn)
      rows.push_back(d.index);
    return rows;
  }
  // Paints the box as it is now and returns the picture.
  QImage Paint() {
    drawn.clear();
    return grab().toImage();
  }
  void Fill(int count) {
    for (int i = 0; i < count; ++i)
      Add("item " + std::to_string(i));
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (int i = 0; i < Count(); ++i)
      texts.push_back(Strings(i));
    return texts;
  }
  std::set<int> SelectedRows() const {
    std::set<int> rows;
    for (int i = 0; i < Count(); ++i)
      if (Selected(i))
        rows.insert(i);
    return rows;
  }

protected:
  void CreateWnd() override { ++creates; }
  void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override {
    drawn.push_back({index, rect, state, Canvas()->BrushColor(), Canvas()->FontColor()});
    TCustomListBox::DrawItem(index, rect, state);
  }
  void FontChanged() override { ++fontChanges; }
};

QPoint RowPoint(int row) {
  return QPoint(10, row * kRow + kRow / 2);
}

void SendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers modifiers) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent event(type, pos, target->mapToGlobal(pos), Qt::LeftButton, held, modifiers);
  QApplication::sendEvent(target, &event);
}

void ClickRow(TCustomListBox &box, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  SendMouse(box.viewport(), QEvent::MouseButtonPress, RowPoint(row), modifiers);
  SendMouse(box.viewport(), QEvent::MouseButtonRelease, RowPoint(row), modifiers);
}

void DoubleClickRow(TCustomListBox &box, int row) {
  ClickRow(box, row);
  SendMouse(box.viewport(), QEvent::MouseButtonDblClick, RowPoint(row), Qt::NoModifier);
  SendMouse(box.viewport(), QEvent::MouseButtonRelease, RowPoint(row), Qt::NoModifier);
}

void PressKey(QWidget *target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString &text = QString()) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

struct Tag : TObject {};

TEST(ListBoxItems, TextsAndObjectsStayPairedThroughInsertAndDelete) {
  ProbeBox box;
  Tag a, b, c;
  box.AddObject("alpha", &a);
  box.Add("beta");
  box.InsertObject(0, "gamma", &c);
  box.InsertObject(3, "delta", &b); // at Count: appends
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"gamma", "alpha", "beta", "delta"}));
  EXPECT_EQ(box.Objects(0), &c);
  EXPECT_EQ(box.Objects(1), &a);
  EXPECT_EQ(box.Objects(2), nullptr);
  EXPECT_EQ(box.Objects(3), &b);
  EXPECT_EQ(box.IndexOf("beta"), 2);
  EXPECT_EQ(box.IndexOf("BETA"), -1);
  box.Delete(1);
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"gamma", "beta", "delta"}));
  EXPECT_EQ(box.Objects(2), &b);
  EXPECT_THROW(box.Strings(3), Exception);
  EXPECT_THROW(box.Objects(-1), Exception);
  EXPECT_THROW(box.Delete(3), Exception);
  EXPECT_THROW(box.Insert(5, "x"), Exception);
  EXPECT_EQ(box.Count(), 3); // failed calls changed nothing
  box.Clear();
  EXPECT_EQ(box.Count(), 0);
  EXPECT_EQ(box.ItemIndex(), -1);
}

// Items made ahead may refer to texts in someone else's storage instead of copying them: the box
// holds that storage, through merges among its own texts, until no item is left.
TEST(ListBoxItems, SharedTextsLiveAsLongAsTheBoxHasItems) {
  using Texts = std::vector<std::string>;
  ProbeBox box;
  box.SetSorted(true);
  box.Add("own b");
  auto storage = std::make_shared<const Texts>(Texts{"shared c", "shared a", "shared b"});
  const std::weak_ptr<const Texts> watched = storage;
  TCustomListBox::Items first, second;
  first.Hold(storage);
  first.AddShared((*storage)[0], nullptr);
  second.Hold(storage);
  second.AddShared((*storage)[1], nullptr);
  first.Append(second);
  storage.reset();
  box.AppendItems(first);
  box.Add("own a");
  box.Insert(0, "own 0");
  EXPECT_EQ(box.Texts(), (Texts{"own 0", "own a", "own b", "shared a", "shared c"}));
  EXPECT_FALSE(watched.expired());
  box.Paint();
  EXPECT_EQ(box.DrawnRows(), (std::vector<int>{0, 1, 2, 3, 4}));
  box.Clear();
  EXPECT_TRUE(watched.expired());

  storage = std::make_shared<const Texts>(Texts{"shared a", "shared b"});
  const std::weak_ptr<const Texts> taken = storage;
  TCustomListBox::Items third;
  third.Hold(storage);
  third.AddShared((*storage)[1], nullptr);
  third.AddShared((*storage)[0], nullptr);
  storage.reset();
  box.TakeItems(third);
  EXPECT_EQ(box.Texts(), (Texts{"shared a", "shared b"}));
  box.Delete(0);
  EXPECT_FALSE(taken.expired());
  box.Delete(0);
  EXPECT_TRUE(taken.expired());
}

TEST(ListBoxItems, CurrentItemFollowsInsertAndDelete) {
  ProbeBox box;
  box.Fill(5);
  box.SetItemIndex(2);
  box.Insert(1, "new");
  EXPECT_EQ(box.ItemIndex(), 3);
  EXPECT_EQ(box.Strings(box.ItemIndex()), "item 2");
  box.Delete(0);
  EXPECT_EQ(box.ItemIndex(), 2);
  box.Delete(2);
  EXPECT_EQ(box.ItemIndex(), -1);
}

struct SortCase {
  const char *name;
  std::vector<std::string> added;
  std::vector<std::string> expected;
};

void PrintTo(const SortCase &c, std::ostream *os) {
  *os << c.name;
}

class ListBoxSortedOrder : public testing::TestWithParam<SortCase> {};

TEST_P(ListBoxSortedOrder, AddsLandInOrder) {
  const SortCase &c = GetParam();
  ProbeBox box;
  box.SetSorted(true);
  for (const std::string &text : c.added)
    box.Add(text);
  EXPECT_EQ(box.Texts(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListBoxSortedOrder,
    testing::Values(
        SortCase{"letters_ignore_case", {"b", "C", "a"}, {"a", "b", "C"}},
        SortCase{"ties_by_bytes", {"a", "B", "A", "b"}, {"A", "a", "B", "b"}},
        SortCase{"prefix_first", {"abc", "ab", "ABC"}, {"ab", "ABC", "abc"}},
        SortCase{"punctuation_by_byte", {"z", "_x", "[", "a"}, {"[", "_x", "a", "z"}},
        SortCase{"separator_names", {"/pub", "a.txt", "/Docs"}, {"/Docs", "/pub", "a.txt"}},
        SortCase{
            "utf8_after_ascii", {"\xc3\xa9t\xc3\xa9", "zz", "e"}, {"e", "zz", "\xc3\xa9t\xc3\xa9"}},
        SortCase{"empty_text_first", {"a", "", "b"}, {"", "a", "b"}}),
    [](const testing::TestParamInfo<SortCase> &info) { return info.param.name; });

TEST(ListBoxSorted, EqualTextsLandAfterExistingOnes) {
  ProbeBox box;
  box.SetSorted(true);
  Tag first, second, third;
  box.AddObject("same", &first);
  box.Add("other");
  EXPECT_EQ(box.Strings(1), "same"); // a read in between
  box.AddObject("same", &second);
  box.AddObject("same", &third);
  ASSERT_EQ(box.Count(), 4);
  EXPECT_EQ(box.Objects(1), &first);
  EXPECT_EQ(box.Objects(2), &second);
  EXPECT_EQ(box.Objects(3), &third);
}

// Whatever the reads in between, the box ends like a string list that inserts each text at
// its sorted place at once.
TEST(ListBoxSorted, MatchesOneByOneInsertionWithReadsInBetween) {
  std::mt19937 random(7);
  const std::string letters = "aAbB_";
  for (int round = 0; round < 20; ++round) {
    ProbeBox box;
    box.SetSorted(true);
    TStringList reference;
    reference.SetSorted(true);
    std::vector<Tag> tags(300);
    for (Tag &tag : tags) {
      std::string text(random() % 4, ' ');
      for (char &ch : text)
        ch = letters[random() % letters.size()];
      box.AddObject(text, &tag);
      reference.AddObject(text, &tag);
      if (random() % 40 == 0)
        (void)box.Strings(0);
    }
    ASSERT_EQ(box.Count(), reference.Count());
    for (int i = 0; i < box.Count(); ++i) {
      ASSERT_EQ(box.Strings(i), reference.Strings(i)) << "round " << round << " item " << i;
      ASSERT_EQ(box.Objects(i), reference.Objects(i)) << "round " << round << " item " << i;
    }
  }
}

TEST(ListBoxSorted, SwitchingOnSortsStablyAndSelectionFollowsItsItem) {
  ProbeBox box;
  Tag first, second;
  box.AddObject("b", &first);
  box.Add("c");
  box.AddObject("B", &second);
  box.Add("a");
  box.SetItemIndex(1); // "c"
  box.SetSorted(true);
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"a", "B", "b", "c"}));
  EXPECT_EQ(box.ItemIndex(), 3);
  box.Add("0");
  box.Add("ba");
  EXPECT_EQ(box.Strings(box.ItemIndex()), "c");
}

TEST(ListBoxItems, ReorderMovesItemsWithTheirObjectsAndSelection) {
  ProbeBox box;
  box.SetMultiSelect(true);
  Tag tag;
  for (const char *text : {"a", "b", "c", "d"})
    box.Add(text);
  box.AddObject("e", &tag);
  box.SetSelected(1, true); // "b"
  box.SetItemIndex(4);      // "e" current
  box.Reorder({4, 3, 2, 1, 0});
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  EXPECT_EQ(box.Objects(0), &tag);
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_TRUE(box.Selected(3));
  EXPECT_EQ(box.SelCount(), 1);
  // Anything but a permutation of all the items changes nothing.
  for (const std::vector<std::uint32_t> &bad :
       {std::vector<std::uint32_t>{0, 1, 2, 3}, {0, 0, 1, 2, 3}, {0, 1, 2, 3, 5}})
    EXPECT_THROW(box.Reorder(bad), Exception);
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  box.SetSorted(true);
  EXPECT_THROW(box.Reorder({0, 1, 2, 3, 4}), Exception);
}

TEST(ListBoxSorted, InsertKeepsItsPositionAndLaterAddsStillLand) {
  ProbeBox box;
  box.SetSorted(true);
  box.Add("b");
  box.Add("d");
  box.Insert(0, "z"); // the caller's place, even in a sorted list
  box.Add("c");
  EXPECT_EQ(box.Texts(), (std::vector<std::string>{"z", "b", "c", "d"}));
}

// One selection step: a click on a row or a key, with modifiers.
struct Step {
  enum Kind { kClick, kKey } kind;
  int value; // row or key
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
Step ClickOn(int row, Qt::KeyboardModifiers m = Qt::NoModifier) {
  return {Step::kClick, row, m};
}
Step Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
  return {Step::kKey, key, m};
}

struct SelectionCase {
  const char *name;
  bool multiSelect;
  bool extendedSelect;
  std::vector<Step> steps;
  std::set<int> selected;
  int itemIndex;
  int clicks; // Click notifications fired
};

void PrintTo(const SelectionCase &c, std::ostream *os) {
  *os << c.name;
}

class ListBoxSelection : public testing::TestWithParam<SelectionCase> {};

TEST_P(ListBoxSelection, FollowsTheListBoxRules) {
  const SelectionCase &c = GetParam();
  ProbeBox box;
  box.Fill(30);
  box.SetMultiSelect(c.multiSelect);
  box.SetExtendedSelect(c.extendedSelect);
  box.show();
  for (const Step &step : c.steps) {
    if (step.kind == Step::kClick)
      ClickRow(box, step.value, step.modifiers);
    else
      PressKey(&box, step.value, step.modifiers, step.value == Qt::Key_Space ? " " : "");
  }
  EXPECT_EQ(box.SelectedRows(), c.selected);
  EXPECT_EQ(box.ItemIndex(), c.itemIndex);
  EXPECT_EQ(box.SelCount(), int(c.selected.size()));
  EXPECT_EQ(box.clicks, c.clicks);
}

constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, ListBoxSelection,
    testing::Values(
        SelectionCase{
            "single_last_click_wins", false, true, {ClickOn(2), ClickOn(5, kCtrl)}, {5}, 5, 2},
        SelectionCase{
            "single_click_again_reports_again", false, true, {ClickOn(2), ClickOn(2)}, {2}, 2, 2},
        SelectionCase{
            "multi_clicks_toggle", true, false, {ClickOn(1), ClickOn(3), ClickOn(1)}, {3}, 1, 3},
        SelectionCase{
            "extended_click_selects_only_it", true, true, {ClickOn(1), ClickOn(3)}, {3}, 3, 2},
        SelectionCase{"extended_shift_extends_down",
                      true,
                      true,
                      {ClickOn(1), ClickOn(4, kShift)},
                      {1, 2, 3, 4},
                      4,
                      2},
        SelectionCase{"extended_shift_extends_up",
                      true,
                      true,
                      {ClickOn(5), ClickOn(2, kShift)},
                      {2, 3, 4, 5},
                      2,
                      2},
        SelectionCase{"extended_ctrl_toggles",
                      true,
                      true,
                      {ClickOn(1), ClickOn(3, kShift), ClickOn(2, kCtrl)},
                      {1, 3},
                      2,
                      3},
        SelectionCase{"extended_ctrl_moves_anchor",
                      true,
                      true,
                      {ClickOn(1), ClickOn(3, kCtrl), ClickOn(5, kShift)},
                      {3, 4, 5},
                      5,
                      3},
        SelectionCase{"extended_ctrl_shift_adds_range",
                      true,
                      true,
                      {ClickOn(1), ClickOn(5, kCtrl), ClickOn(7, kShift | kCtrl)},
                      {1, 5, 6, 7},
                      7,
                      3},
        SelectionCase{"keys_single_down_from_none",
                      false,
                      true,
                      {Key(Qt::Key_Down), Key(Qt::Key_Down)},
                      {1},
                      1,
                      2},
        SelectionCase{"keys_single_up_at_top_reports_nothing",
                      false,
                      true,
                      {Key(Qt::Key_Home), Key(Qt::Key_Up)},
                      {0},
                      0,
                      1},
        SelectionCase{"keys_single_page_and_end",
                      false,
                      true,
                      {Key(Qt::Key_PageDown), Key(Qt::Key_End)},
                      {29},
                      29,
                      2},
        SelectionCase{"keys_extended_shift_and_ctrl",
                      true,
                      true,
                      {ClickOn(2), Key(Qt::Key_Down), Key(Qt::Key_Down, kShift),
                       Key(Qt::Key_Down, kShift), Key(Qt::Key_Down, kCtrl)},
                      {3, 4, 5},
                      6,
                      5},
        SelectionCase{"keys_multi_space_toggles",
                      true,
                      false,
                      {Key(Qt::Key_Down), Key(Qt::Key_Space), Key(Qt::Key_Down), Key(Qt::Key_Down),
                       Key(Qt::Key_Space)},
                      {0, 2},
                      2,
                      5}),
    [](const testing::TestParamInfo<SelectionCase> &info) { return info.param.name; });

TEST(ListBoxSelection, ClickBelowTheItemsChangesNothing) {
  ProbeBox box;
  box.Fill(4);
  box.show();
  ClickRow(box, 1);
  ClickRow(box, 7);
  EXPECT_EQ(box.ItemIndex(), 1);
  EXPECT_EQ(box.clicks, 1);
}

TEST(ListBoxSelection, SetSelectedAndSetItemIndexByMode) {
  ProbeBox box;
  box.Fill(5);
  box.SetSelected(3, true); // single: the item becomes the selection
  EXPECT_EQ(box.ItemIndex(), 3);
  box.SetSelected(1, false); // not the selected one: nothing happens
  EXPECT_EQ(box.ItemIndex(), 3);
  box.SetSelected(3, false);
  EXPECT_EQ(box.ItemIndex(), -1);
  box.SetItemIndex(9);
  EXPECT_EQ(box.ItemIndex(), -1);

  box.SetItemIndex(2);
  box.SetMultiSelect(true); // the selected item stays selected
  EXPECT_EQ(box.SelectedRows(), std::set<int>{2});
  box.SetItemIndex(4); // only the focus moves
  EXPECT_EQ(box.ItemIndex(), 4);
  EXPECT_FALSE(box.Selected(4));
  box.SetSelected(0, true);
  EXPECT_EQ(box.SelectedRows(), (std::set<int>{0, 2}));
  EXPECT_THROW(box.SetSelected(5, true), Exception);
}

TEST(ListBoxSelection, SelectedItemsFollowSortedAdds) {
  ProbeBox box;
  box.SetSorted(true);
  box.SetMultiSelect(true);
  box.Add("m");
  box.Add("x");
  box.SetSelected(1, true);
  box.SetItemIndex(0);
  box.Add("a");
  box.Add("b");
  EXPECT_EQ(box.SelectedRows(), std::set<int>{3});
  EXPECT_EQ(box.Strings(box.ItemIndex()), "m");
}

TEST(ListBoxGeometry, ItemAtPosAndItemRectAfterScrolling) {
  ProbeBox box;
  box.Fill(100);
  box.show();
  box.SetTopIndex(30);
  EXPECT_EQ(box.TopIndex(), 30);
  EXPECT_EQ(box.ItemAtPos(QPoint(0, 0), true), 30);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, 4 * kRow - 1), true), 33);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, 4 * kRow), true), 34);
  EXPECT_EQ(box.ItemRect(33), QRect(0, 3 * kRow, box.viewport()->width(), kRow));
  EXPECT_EQ(box.ItemAtPos(QPoint(-1, 5), false), -1);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, kRows * kRow), false), -1); // below the client area

  box.SetTopIndex(1000); // as far as the last page
  EXPECT_EQ(box.TopIndex(), 90);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, kRows * kRow - 1), true), 99);

  box.verticalScrollBar()->setValue(42); // the user drags the scroll bar
  EXPECT_EQ(box.TopIndex(), 42);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, 1), true), 42);
  ClickRow(box, 2);
  EXPECT_EQ(box.ItemIndex(), 44);

  box.SetItemIndex(5); // scrolls the new item into view
  EXPECT_EQ(box.TopIndex(), 5);
  PressKey(&box, Qt::Key_End);
  EXPECT_EQ(box.TopIndex(), 90);
  EXPECT_EQ(box.ItemIndex(), 99);

  box.SetItemHeight(20);
  box.SetItemHeight(0); // ignored
  EXPECT_EQ(box.ItemHeight(), 20);
  EXPECT_EQ(box.ItemAtPos(QPoint(5, 45), true), box.TopIndex() + 2);

  box.SetItemHeight(kRow);
  box.Clear();
  box.Fill(3);
  EXPECT_EQ(box.TopIndex(), 0);
  EXPECT_EQ(box.ItemAtPos(RowPoint(5), true), -1);
  EXPECT_EQ(box.ItemAtPos(RowPoint(5), false), 3);
}

TEST(ListBoxGeometry, DeletingItemsPullsTheTopIndexBack) {
  ProbeBox box;
  box.Fill(50);
  box.show();
  box.SetTopIndex(40);
  while (box.Count() > 15)
    box.Delete(box.Count() - 1);
  EXPECT_EQ(box.TopIndex(), 5);
  box.Fill(50);
  EXPECT_EQ(box.TopIndex(), 5); // stays where the deletions left it
}

TEST(ListBoxPainting, DrawsOnlyTheRowsInView) {
  ProbeBox box;
  box.Fill(1000);
  box.show();
  box.Paint();
  std::vector<int> expected(kRows);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(box.DrawnRows(), expected);

  box.SetTopIndex(500);
  box.Paint();
  std::iota(expected.begin(), expected.end(), 500);
  EXPECT_EQ(box.DrawnRows(), expected);

  box.resize(200, kRow * kRows + 5); // a part row shows too
  box.Paint();
  expected.push_back(510);
  EXPECT_EQ(box.DrawnRows(), expected);
}

TEST(ListBoxPainting, CanvasCarriesTheColoursOfTheItemState) {
  ProbeBox box;
  box.Fill(5);
  box.show();
  ClickRow(box, 2);
  const QImage picture = box.Paint();
  ASSERT_EQ(box.drawn.size(), 5u);
  const QPalette &colours = box.palette();
  for (const ProbeBox::Drawn &d : box.drawn) {
    const bool selected = d.index == 2;
    EXPECT_EQ(bool(d.state & odSelected), selected) << d.index;
    EXPECT_EQ(d.brush, colours.color(selected ? QPalette::Highlight : QPalette::Base)) << d.index;
    EXPECT_EQ(d.font, colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
    EXPECT_EQ(d.rect, box.ItemRect(d.index));
  }
  // The default drawing filled the rows with those brushes; the area below the items too.
  EXPECT_EQ(picture.pixelColor(1, 2 * kRow + 1), colours.color(QPalette::Highlight));
  EXPECT_EQ(picture.pixelColor(1, 3 * kRow + 1), colours.color(QPalette::Base));
  EXPECT_EQ(picture.pixelColor(1, 8 * kRow), colours.color(QPalette::Base));
}

TEST(ListBoxPainting, FocusedStateMarksTheCurrentItemOfAFocusedBox) {
  ProbeBox box;
  box.Fill(5);
  box.show();
  QApplication::setActiveWindow(&box);
  box.SetFocus();
  ASSERT_TRUE(test::PumpUntil([&] { return box.Focused(); }));
  box.SetItemIndex(3);
  box.Paint();
  for (const ProbeBox::Drawn &d : box.drawn)
    EXPECT_EQ(bool(d.state & odFocused), d.index == 3) << d.index;
}

TEST(ListBoxPainting, NothingIsDrawnOrLaidOutInsideTheUpdateBracket) {
  ProbeBox box;
  box.show();
  box.BeginUpdate();
  box.BeginUpdate();
  box.Fill(100);
  box.EndUpdate();
  box.Paint();
  test::PumpFor(std::chrono::milliseconds(20));
  EXPECT_TRUE(box.drawn.empty());
  EXPECT_EQ(box.verticalScrollBar()->maximum(), 0);
  box.EndUpdate();
  EXPECT_EQ(box.verticalScrollBar()->maximum(), 90);
  box.Paint();
  EXPECT_EQ(box.drawn.size(), std::size_t(kRows));
}

TEST(ListBoxWindow, CreateWndRunsOnceWhenTheBoxIsFirstShown) {
  ProbeBox box;
  EXPECT_FALSE(box.HandleAllocated());
  EXPECT_EQ(box.creates, 0);
  box.show();
  EXPECT_TRUE(box.HandleAllocated());
  box.hide();
  box.show();
  box.Paint();
  box.HandleNeeded();
  EXPECT_EQ(box.creates, 1);

  ProbeBox rendered; // never shown: rendering makes the window as well
  rendered.Paint();
  EXPECT_EQ(rendered.creates, 1);
}

TEST(ListBoxWindow, FontChangesAreNotifiedAndReachTheCanvas) {
  QWidget form;
  ProbeBox *box = new ProbeBox;
  box->SetParent(&form);
  const int before = box->Canvas()->TextHeight("X");
  QFont big = box->Font();
  big.setPointSize(big.pointSize() * 3);
  box->SetFont(big);
  EXPECT_EQ(box->fontChanges, 1);
  EXPECT_GT(box->Canvas()->TextHeight("X"), before);

  QFont small = form.font();
  small.setPointSize(4);
  box->setFont(QFont()); // back to the inherited font, which the form then changes
  const int inherited = box->fontChanges;
  form.setFont(small);
  EXPECT_GT(box->fontChanges, inherited);
  EXPECT_EQ(box->Canvas()->Font().pointSize(), 4);
}

TEST(ListBoxInput, DoubleClickSelectsAndFiresOnce) {
  ProbeBox box;
  box.Fill(5);
  box.show();
  DoubleClickRow(box, 3);
  EXPECT_EQ(box.ItemIndex(), 3);
  EXPECT_EQ(box.doubleClicks, 1);
}

TEST(ListBoxInput, KeyPressSeesTypedCharactersAndMaySwallowThem) {
  ProbeBox box;
  box.Fill(5);
  box.SetMultiSelect(true);
  box.SetExtendedSelect(false);
  box.show();
  std::string typed;
  box.OnKeyPress = [&](TObject *, char &key) {
    typed += key;
    if (key == ' ')
      key = 0;
  };
  PressKey(&box, Qt::Key_Return, Qt::NoModifier, "\r");
  PressKey(&box, Qt::Key_A, Qt::NoModifier, "a");
  PressKey(&box, Qt::Key_Down); // types nothing, moves
  PressKey(&box, Qt::Key_Space, Qt::NoModifier, " ");
  EXPECT_EQ(typed, "\ra ");
  EXPECT_EQ(box.ItemIndex(), 0);
  EXPECT_EQ(box.SelCount(), 0); // the swallowed space toggled nothing
}

TEST(ListBoxInput, TypedLettersSelectTheNextItemTheyBegin) {
  ProbeBox box;
  box.SetSortFirst('/');
  box.SetSorted(true);
  for (const char *text : {"/docs", "/Backup", "apple", "Banana", "berry", "bin", "\\bits"})
    box.Add(text);
  // Sorted: /Backup, /docs, \bits, apple, Banana, berry, bin.
  box.SetTypeAhead(true, '\\');
  box.show();
  const struct {
    const char *typed;
    const char *selected;
  } steps[] = {
      {"ber", "berry"}, // letters add up to more of a name
      {"d", "/docs"},   // a directory by its name, without the mark; one letter that no
                        // name goes on with begins anew, from the current item on, wrapping
      {"a", "apple"},
      {"b", "Banana"},   // without regard to case
      {"b", "berry"},    // the same letter again: the next item it begins
      {"bb", "/Backup"}, // and again, around the end
      {"b", "\\bits"},   // the other directory mark
      {"x", "\\bits"},   // nothing begins so: the selection stays
  };
  for (const auto &step : steps) {
    SCOPED_TRACE(step.typed);
    for (const char *letter = step.typed; *letter; ++letter)
      PressKey(&box, Qt::Key_unknown, Qt::NoModifier, QString(QChar(*letter)));
    ASSERT_GE(box.ItemIndex(), 0);
    EXPECT_EQ(box.Strings(box.ItemIndex()), step.selected);
  }
  // Off, letters select nothing.
  box.SetTypeAhead(false);
  const int before = box.ItemIndex();
  PressKey(&box, Qt::Key_A, Qt::NoModifier, "a");
  EXPECT_EQ(box.ItemIndex(), before);
  EXPECT_GE(box.clicks, 5); // each move is reported as the user's
}

class DragProbe : public ProbeBox {
public:
  std::vector<TDragState> states;
  int lastItem = -2;

protected:
  void DragOver(TObject *source, int x, int y, TDragState state, bool &accept) override {
    TCustomListBox::DragOver(source, x, y, state, accept);
    states.push_back(state);
    lastItem = ItemAtPos(QPoint(x, y), true);
  }
};

TEST(ListBoxInput, DragOverGetsSourceClientPointAndAnswers) {
  DragProbe box;
  box.Fill(20);
  box.show();
  box.SetTopIndex(5);
  Tag carried;
  TDragSourceData data(&carried);
  const QPoint at = RowPoint(2);

  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &enter);
  QDragMoveEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &refused);
  EXPECT_FALSE(refused.isAccepted()); // no handler: nothing is accepted
  EXPECT_EQ(box.lastItem, 7);

  TObject *seen = nullptr;
  QPoint seenAt;
  box.OnDragOver = [&](TObject *, TObject *source, int x, int y, TDragState, bool &accept) {
    seen = source;
    seenAt = QPoint(x, y);
    accept = y < 5 * kRow;
  };
  QDragMoveEvent accepted(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &accepted);
  EXPECT_TRUE(accepted.isAccepted());
  EXPECT_EQ(seen, &carried);
  EXPECT_EQ(seenAt, at);
  QDragMoveEvent lower(RowPoint(6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &lower);
  EXPECT_FALSE(lower.isAccepted());

  QDragLeaveEvent leave;
  QApplication::sendEvent(box.viewport(), &leave);
  EXPECT_EQ(seen, &carried);
  EXPECT_EQ(box.states, (std::vector<TDragState>{TDragState::dsDragEnter, TDragState::dsDragMove,
                                                 TDragState::dsDragMove, TDragState::dsDragMove,
                                                 TDragState::dsDragLeave}));
}

TEST(ListBoxOwnership, OwnedChildControlGoesWithTheBoxOrAlone) {
  auto *box = new ProbeBox;
  auto *edit = new TEdit(box);
  edit->SetParent(box);
  EXPECT_EQ(edit->parentWidget(), box->viewport()); // the client area
  EXPECT_EQ(edit->Parent(), static_cast<QWidget *>(box));
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(box->ComponentCount(), 1);
  delete box; // frees the edit once, through ownership; the sanitizers see to the rest

  ProbeBox other;
  auto *alone = new TEdit(&other);
  alone->SetParent(&other);
  delete alone;
  EXPECT_EQ(other.ComponentCount(), 0);
  EXPECT_TRUE(other.viewport()->children().isEmpty());
}

} // namespace
} // namespace qm
