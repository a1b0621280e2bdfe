#pragma once

#include "platform/canvas.h"
#include "platform/control.h"
#include "platform/strings.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace qm {

// Item states handed to DrawItem, combined in a TOwnerDrawState.
enum TOwnerDrawStateFlag : std::uint8_t {
  odSelected = 1 << 0,
  odFocused = 1 << 1, // the current item of a list box that has the focus
};
using TOwnerDrawState = std::uint8_t;

// A list box that draws its items itself, all of one height: each item is a text and one
// object reference (not owned), kept in one vector; only the rows in view are drawn.
//
// Texts are the box's own copies, except those of items made ahead with AddShared: these refer
// to texts that live in storage of someone else's, which the items hold (Hold) and the box
// holds after them until the last item goes, so that a large list is not held twice.
//
// Sorted lists order the whole text by CollatesBefore, those that begin with SortFirst's mark
// before all others (SortsBefore); an added text lands after the items
// equal to it. Sorted adds are appended and merged into place at the next read of the items,
// so that filling a large list costs O(n log n) in all; Count does not wait for that.
// Insert puts an item exactly where asked, also in a sorted list.
//
// Drags: in automatic drag mode a press and a move start one (TControl::BeginDrag).
//
// Selection: without MultiSelect, ItemIndex is the selected item (-1: none). With it, each
// item has its own selected state and ItemIndex is the current (focus) item, which need not be
// selected; ExtendedSelect gives the click, shift-click and ctrl-click rules, without it a
// click toggles an item. Selection and the current item stay with their items when others are
// added or deleted.
class TCustomListBox : public QAbstractScrollArea, public TControl {
  // The text is the item's own or a shared one, never both, so that an item costs no more for
  // being able to share.
  class Item {
    // First, so that the small fields after it share one word.
    union Text {
      Text() {}
      ~Text() {}
      std::string owned;
      const std::string *shared; // in storage the box holds
    } text_;

  public:
    Item(const std::string &text, TObject *itemObject) : object(itemObject) {
      new (&text_.owned) std::string(text);
    }
    Item(const std::string *sharedText, TObject *itemObject) : object(itemObject), shared_(true) {
      text_.shared = sharedText;
    }
    Item(Item &&other) noexcept;
    Item &operator=(Item &&other) noexcept;
    ~Item();

    const std::string &Text() const { return shared_ ? *text_.shared : text_.owned; }

    TObject *object = nullptr;
    std::uint8_t marks = 0;

  private:
    bool shared_ = false;
  };
  using Holds = std::vector<std::shared_ptr<const void>>;

public:
  explicit TCustomListBox(TComponent *owner = nullptr, QWidget *parent = nullptr);
  ~TCustomListBox() override;

  // Items made ahead, a piece at a time, while the box still shows its present ones; the box
  // takes them over whole (TakeItems, AppendItems), so that it never shows half of them.
  class Items {
  public:
    // Items for a box whose SortFirst is `sortFirst`.
    explicit Items(char sortFirst = 0) : sortFirst_(sortFirst) {}
    int Count() const { return int(items_.size()); }
    void Reserve(int count) { items_.reserve(std::size_t(std::max(count, 0))); }
    void Add(const std::string &text, TObject *object);
    // Keeps storage that shared texts live in alive for as long as items may refer to them;
    // the storage must not change meanwhile.
    void Hold(std::shared_ptr<const void> storage);
    // Adds an item that refers to the text instead of copying it: the text lives in storage
    // these items Hold.
    void AddShared(const std::string &text, TObject *object);
    // Moves the other's items behind these.
    void Append(Items &other);
    TObject *Objects(int index) const { return items_.at(std::size_t(index)).object; }

  private:
    friend class TCustomListBox;
    void NoteOrder(const std::string &text);
    std::vector<Item> items_;
    Holds holds_;
    char sortFirst_;
    bool ordered_ = true; // each text sorts no earlier than the one before it
  };
  // Replaces the items by those made ahead, leaving `items` empty; the selection and the first
  // item in view go, as with Clear. A sorted box sorts them at the next read where they are
  // not in order.
  void TakeItems(Items &items);
  // Adds the items made ahead after the present ones (in a sorted box, at their places).
  void AppendItems(Items &items);

  int Count() const { return int(items_.size()); }
  const std::string &Strings(int index) const;
  TObject *Objects(int index) const;
  void Add(const std::string &text) { AddObject(text, nullptr); }
  void AddObject(const std::string &text, TObject *object);
  void Insert(int index, const std::string &text) { InsertObject(index, text, nullptr); }
  void InsertObject(int index, const std::string &text, TObject *object);
  void Delete(int index);
  void Clear();
  // Exact (case-sensitive) search; -1 when absent.
  int IndexOf(const std::string &text) const;
  // Puts the items of an unsorted box in a new order: order[i] is the index of the item that
  // goes to position i, a permutation of all of them. Selection and the current item stay with
  // their items.
  void Reorder(const std::vector<std::uint32_t> &order);

  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);
  // Texts that begin with the mark sort before all others; 0 (the default) marks none.
  char SortFirst() const { return sortFirst_; }
  void SetSortFirst(char first);

  int ItemIndex() const;
  // Makes the item current (and, without MultiSelect, selected) and scrolls it into view; an
  // index outside the list means none.
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  // Selects or deselects an item as the user's click on it would, and reports it (Click): what
  // assistive technology asks for.
  void SelectForUser(int index, bool selected);
  int SelCount() const;
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool multiSelect);
  bool ExtendedSelect() const { return extendedSelect_; }
  void SetExtendedSelect(bool extendedSelect) { extendedSelect_ = extendedSelect; }
  // Typing selects the next item whose text, after a leading mark (SortFirst's, or the one
  // given here: a directory's), begins with the letters typed, without regard to case; letters
  // typed within a second of each other add up (one that no name goes on with begins anew),
  // and the same letter again goes on to the next such item. Off by default.
  bool TypeAhead() const { return typeAhead_; }
  void SetTypeAhead(bool typeAhead, char mark = 0) {
    typeAhead_ = typeAhead;
    typeAheadMark_ = mark;
  }

  // The first item in view.
  int TopIndex() const;
  void SetTopIndex(int index);
  int ItemHeight() const { return itemHeight_; }
  // Heights below 1 are ignored.
  void SetItemHeight(int height);
  // The item at a point of the client area. A point outside the client area gives -1; one
  // below the last item gives -1 when existing is true, Count otherwise.
  int ItemAtPos(const QPoint &pos, bool existing) const;
  // The item's rectangle in the client area (above or below it when out of view; left of it
  // by the distance scrolled sideways, and as wide as ScrollWidth when that is wider).
  QRect ItemRect(int index) const;
  // How wide the items' drawing is, in pixels; wider than the client area, the box scrolls
  // sideways. 0 (the default) is as wide as the client area.
  int ScrollWidth() const { return scrollWidth_; }
  void SetScrollWidth(int width);
  // How far the box is scrolled sideways, in pixels.
  int ScrolledLeft() const;

  // Between the outermost BeginUpdate and its EndUpdate nothing is painted and nothing is
  // laid out; EndUpdate paints once.
  void BeginUpdate();
  void EndUpdate();

  // The window is made when the box is first shown or rendered, or on demand; CreateWnd runs
  // once, right after.
  bool HandleAllocated() const { return handleAllocated_; }
  void HandleNeeded();

  // Draws during DrawItem; measures with the box's font at other times.
  TCanvas *Canvas() { return &canvas_; }

  // What assistive technology tells of an item: its name (the text by default) and its
  // description (none by default).
  virtual std::string ItemAccessibleName(int index) const { return Strings(index); }
  virtual std::string ItemAccessibleDescription(int) const { return std::string(); }

protected:
  virtual void CreateWnd() {}
  // Runs after the rows in view may have moved: the box scrolled (scroll bar, wheel, keys or
  // code), was resized, or its items changed.
  virtual void RowsMoved() {}
  // Draws one item with Canvas(), whose brush and font colour are already those of the
  // item's state. A rectangle's exclusive bottom is rect.y() + rect.height(). The default
  // fills the rectangle and writes the text 2 pixels in.
  virtual void DrawItem(int index, const QRect &rect, TOwnerDrawState state);

  QWidget *ClientWidget() const override { return viewport(); }

  bool event(QEvent *event) override;
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dragLeaveEvent(QDragLeaveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void focusInEvent(QFocusEvent *event) override;
  void focusOutEvent(QFocusEvent *event) override;
  void changeEvent(QEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void scrollContentsBy(int dx, int dy) override;

private:
  enum Mark : std::uint8_t { kSelected = 1 << 0, kCurrent = 1 << 1, kAnchor = 1 << 2 };

  // Puts sorted adds that wait at the end into their places.
  void Settle() const {
    if (settled_ != items_.size())
      Merge();
  }
  void Merge() const;
  bool Before(const std::string &a, const std::string &b) const {
    return SortsBefore(a, b, sortFirst_);
  }
  const Item &At(int index) const;
  Item &At(int index);
  // Where a sorted add lands in the settled items: after every item that does not collate
  // after the text.
  std::size_t SortedPosition(const std::string &text) const;
  void InsertAt(std::size_t position, Item item);
  bool OrderHoldsAround(std::size_t position) const;

  // Tells assistive technology that the selection changed at the item (-1: anywhere) and
  // which item is current.
  void TellSelection(int index);
  void TellCurrent();
  void SelectOnly(int index);
  void SelectRange(int from, int to);
  void ClickAt(int index, Qt::KeyboardModifiers modifiers);
  void MoveCurrent(int index, Qt::KeyboardModifiers modifiers);
  bool Navigate(QKeyEvent *event);
  bool SelectTyped(QKeyEvent *event);
  // The item from `from` on, wrapping around, whose text begins with the prefix; -1 when none.
  int FindPrefix(const QString &prefix, int from) const;
  void MakeVisible(int index);

  int RowsInView() const;
  int MaxTopIndex() const;
  void ItemsChanged();
  void Refresh();
  void SyncScrollBar();

  mutable std::vector<Item> items_;
  Holds holds_;                     // the storage of the shared texts
  mutable std::size_t settled_ = 0; // items_[0, settled_) are in place; the rest wait
  mutable int current_ = -1;
  mutable int anchor_ = -1; // where shift-click ranges start
  bool sorted_ = false;
  char sortFirst_ = 0;
  bool ordered_ = true; // the settled items of a sorted list are in order (no Insert broke it)
  bool multiSelect_ = false;
  bool extendedSelect_ = true;
  bool typeAhead_ = false;
  char typeAheadMark_ = 0;
  QString typed_;           // the letters typed so far
  QElapsedTimer typedLast_; // when the last of them came
  int topIndex_ = 0;
  int itemHeight_ = 16;
  int scrollWidth_ = 0;
  // A plain press on a selected item of a multiple selection that may be dragged keeps the
  // selection, so that all of it can be dragged; the release without a drag selects the item.
  int pressedInSelection_ = -1;
  int updateCount_ = 0;
  bool refreshPending_ = false;
  bool syncing_ = false;
  bool handleAllocated_ = false;
  TCanvas canvas_;
};

} // namespace qm
