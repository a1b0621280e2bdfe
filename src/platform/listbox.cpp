#include "platform/listbox.h"

#include "platform/exception.h"
#include "platform/listboxaccessible.h"
#include "platform/strings.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace qm {

namespace {

// Moves the storage held for shared texts from one holder to another.
void TakeHolds(std::vector<std::shared_ptr<const void>> &to,
               std::vector<std::shared_ptr<const void>> &from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

// Binds a canvas to a painter for the length of a paint.
class PaintingCanvas {
public:
  PaintingCanvas(TCanvas &canvas, QPainter &painter) : canvas_(canvas) {
    canvas_.SetPainter(&painter);
  }
  ~PaintingCanvas() { canvas_.SetPainter(nullptr); }
  PaintingCanvas(const PaintingCanvas &) = delete;
  PaintingCanvas &operator=(const PaintingCanvas &) = delete;

private:
  TCanvas &canvas_;
};

} // namespace

TCustomListBox::TCustomListBox(TComponent *owner, QWidget *parent)
    : QAbstractScrollArea(parent), TControl(this, owner), canvas_(font()) {
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAcceptDrops(true);
  verticalScrollBar()->setSingleStep(1);
  InstallListBoxAccessibility();
}

TCustomListBox::~TCustomListBox() {
  DestroyingControl();
}

// Items

TCustomListBox::Item::Item(Item &&other) noexcept
    : object(other.object), marks(other.marks), shared_(other.shared_) {
  if (shared_)
    text_.shared = other.text_.shared;
  else
    new (&text_.owned) std::string(std::move(other.text_.owned));
}

TCustomListBox::Item &TCustomListBox::Item::operator=(Item &&other) noexcept {
  if (this != &other) {
    this->~Item();
    new (this) Item(std::move(other));
  }
  return *this;
}

TCustomListBox::Item::~Item() {
  if (!shared_)
    text_.owned.~basic_string();
}

const TCustomListBox::Item &TCustomListBox::At(int index) const {
  Settle();
  if (index < 0 || index >= Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  return items_[std::size_t(index)];
}

TCustomListBox::Item &TCustomListBox::At(int index) {
  return const_cast<Item &>(std::as_const(*this).At(index));
}

const std::string &TCustomListBox::Strings(int index) const {
  return At(index).Text();
}

TObject *TCustomListBox::Objects(int index) const {
  return At(index).object;
}

void TCustomListBox::AddObject(const std::string &text, TObject *object) {
  if (!sorted_) {
    items_.push_back(Item(text, object));
    settled_ = items_.size();
  } else if (!ordered_) {
    InsertAt(SortedPosition(text), Item(text, object));
  } else {
    // In order already (the common case of a sorted listing): no merge needed later.
    const bool inPlace =
        settled_ == items_.size() && (items_.empty() || !Before(text, items_.back().Text()));
    items_.push_back(Item(text, object));
    if (inPlace)
      settled_ = items_.size();
  }
  ItemsChanged();
}

void TCustomListBox::InsertObject(int index, const std::string &text, TObject *object) {
  Settle();
  if (index < 0 || index > Count())
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  InsertAt(std::size_t(index), Item(text, object));
  if (sorted_ && !OrderHoldsAround(std::size_t(index)))
    ordered_ = false;
  ItemsChanged();
}

void TCustomListBox::Delete(int index) {
  At(index);
  items_.erase(items_.begin() + index);
  settled_ = items_.size();
  for (int *mark : {&current_, &anchor_}) {
    if (*mark == index)
      *mark = -1;
    else if (*mark > index)
      --*mark;
  }
  if (items_.size() <= 1)
    ordered_ = true;
  if (items_.empty())
    holds_.clear(); // no item refers to a held text any more
  topIndex_ = TopIndex();
  ItemsChanged();
}

void TCustomListBox::Clear() {
  items_.clear();
  holds_.clear();
  settled_ = 0;
  current_ = anchor_ = -1;
  ordered_ = true;
  topIndex_ = 0;
  ItemsChanged();
}

void TCustomListBox::Items::Add(const std::string &text, TObject *object) {
  NoteOrder(text);
  items_.emplace_back(text, object);
}

void TCustomListBox::Items::Hold(std::shared_ptr<const void> storage) {
  holds_.push_back(std::move(storage));
}

void TCustomListBox::Items::AddShared(const std::string &text, TObject *object) {
  NoteOrder(text);
  items_.emplace_back(&text, object);
}

void TCustomListBox::Items::NoteOrder(const std::string &text) {
  if (ordered_ && !items_.empty() && SortsBefore(text, items_.back().Text(), sortFirst_))
    ordered_ = false;
}

void TCustomListBox::Items::Append(Items &other) {
  if (!other.ordered_ ||
      (!items_.empty() && !other.items_.empty() &&
       SortsBefore(other.items_.front().Text(), items_.back().Text(), sortFirst_)))
    ordered_ = false;
  items_.insert(items_.end(), std::make_move_iterator(other.items_.begin()),
                std::make_move_iterator(other.items_.end()));
  other.items_.clear();
  other.ordered_ = true;
  TakeHolds(holds_, other.holds_);
}

void TCustomListBox::TakeItems(Items &items) {
  Clear();
  items_.swap(items.items_);
  holds_.swap(items.holds_);
  settled_ = !sorted_ || (items.ordered_ && items.sortFirst_ == sortFirst_) ? items_.size() : 0;
  items.ordered_ = true;
  ItemsChanged();
}

void TCustomListBox::AppendItems(Items &items) {
  Settle();
  if (sorted_ && !ordered_) {
    // Out of order already: each lands where a sorted add puts it.
    for (Item &item : items.items_)
      InsertAt(SortedPosition(item.Text()), std::move(item));
  } else {
    const bool inPlace = !sorted_ || (items.ordered_ && items.sortFirst_ == sortFirst_ &&
                                      (items_.empty() || items.items_.empty() ||
                                       !Before(items.items_.front().Text(), items_.back().Text())));
    items_.insert(items_.end(), std::make_move_iterator(items.items_.begin()),
                  std::make_move_iterator(items.items_.end()));
    if (inPlace)
      settled_ = items_.size();
  }
  items.items_.clear();
  items.ordered_ = true;
  TakeHolds(holds_, items.holds_);
  ItemsChanged();
}

int TCustomListBox::IndexOf(const std::string &text) const {
  Settle();
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [&text](const Item &item) { return item.Text() == text; });
  return found == items_.end() ? -1 : int(found - items_.begin());
}

void TCustomListBox::Reorder(const std::vector<std::uint32_t> &order) {
  if (sorted_)
    throw Exception("Reordering a sorted list");
  if (order.size() != items_.size())
    throw Exception("List order of " + std::to_string(order.size()) + " items for " +
                    std::to_string(items_.size()));
  std::vector<int> position(items_.size(), -1);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] >= items_.size() || position[order[i]] >= 0)
      throw Exception("List order that is no permutation");
    position[order[i]] = int(i);
  }
  std::vector<Item> reordered;
  reordered.reserve(items_.size());
  for (const std::uint32_t from : order)
    reordered.push_back(std::move(items_[from]));
  items_.swap(reordered);
  for (int *mark : {&current_, &anchor_})
    if (*mark >= 0)
      *mark = position[std::size_t(*mark)];
  ItemsChanged();
}

void TCustomListBox::SetSortFirst(char first) {
  if (first == sortFirst_)
    return;
  sortFirst_ = first;
  if (sorted_) {
    // Everything waits to be sorted again, in its present order, so equal texts keep it.
    ordered_ = true;
    settled_ = 0;
    ItemsChanged();
  }
}

void TCustomListBox::SetSorted(bool sorted) {
  if (sorted == sorted_)
    return;
  if (sorted) {
    // Everything waits to be sorted, in its present order, so equal texts keep it.
    sorted_ = true;
    ordered_ = true;
    settled_ = 0;
  } else {
    Settle();
    sorted_ = false;
  }
  ItemsChanged();
}

void TCustomListBox::Merge() const {
  // The current and anchor items are marked so that their indexes follow them.
  if (current_ >= 0)
    items_[std::size_t(current_)].marks |= kCurrent;
  if (anchor_ >= 0)
    items_[std::size_t(anchor_)].marks |= kAnchor;
  const auto before = [this](const Item &a, const Item &b) { return Before(a.Text(), b.Text()); };
  const auto middle = items_.begin() + std::ptrdiff_t(settled_);
  // Stable sort and merge: equal texts stay in the order they were added, after older ones.
  std::stable_sort(middle, items_.end(), before);
  std::inplace_merge(items_.begin(), middle, items_.end(), before);
  settled_ = items_.size();
  if (current_ < 0 && anchor_ < 0)
    return;
  current_ = anchor_ = -1;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    Item &item = items_[i];
    if (item.marks & kCurrent)
      current_ = int(i);
    if (item.marks & kAnchor)
      anchor_ = int(i);
    item.marks &= std::uint8_t(~(kCurrent | kAnchor));
  }
}

std::size_t TCustomListBox::SortedPosition(const std::string &text) const {
  std::size_t low = 0;
  std::size_t high = settled_;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (Before(text, items_[middle].Text()))
      high = middle;
    else
      low = middle + 1;
  }
  return low;
}

void TCustomListBox::InsertAt(std::size_t position, Item item) {
  items_.insert(items_.begin() + std::ptrdiff_t(position), std::move(item));
  settled_ = items_.size();
  for (int *mark : {&current_, &anchor_})
    if (*mark >= int(position))
      ++*mark;
}

bool TCustomListBox::OrderHoldsAround(std::size_t position) const {
  const std::string &text = items_[position].Text();
  return (position == 0 || !Before(text, items_[position - 1].Text())) &&
         (position + 1 == items_.size() || !Before(items_[position + 1].Text(), text));
}

// Selection

int TCustomListBox::ItemIndex() const {
  Settle();
  return current_;
}

void TCustomListBox::SetItemIndex(int index) {
  Settle();
  current_ = index >= 0 && index < Count() ? index : -1;
  MakeVisible(current_);
  viewport()->update();
  TellSelection(current_);
}

bool TCustomListBox::Selected(int index) const {
  const Item &item = At(index);
  return multiSelect_ ? (item.marks & kSelected) != 0 : index == current_;
}

void TCustomListBox::SetSelected(int index, bool selected) {
  Item &item = At(index);
  if (!multiSelect_) {
    if (selected)
      SetItemIndex(index);
    else if (index == current_)
      SetItemIndex(-1);
    return;
  }
  if (selected)
    item.marks |= kSelected;
  else
    item.marks &= std::uint8_t(~kSelected);
  viewport()->update();
  TellSelection(index);
}

void TCustomListBox::SelectForUser(int index, bool selected) {
  At(index);
  if (multiSelect_) {
    SetSelected(index, selected);
    current_ = index;
  } else {
    SetItemIndex(selected ? index : -1);
  }
  Click();
}

void TCustomListBox::TellSelection(int index) {
  if (!AccessibilityListens())
    return;
  QAccessible::Event kind = QAccessible::SelectionWithin;
  if (index >= 0 && !multiSelect_)
    kind = QAccessible::Selection;
  else if (index >= 0)
    kind = Selected(index) ? QAccessible::SelectionAdd : QAccessible::SelectionRemove;
  QAccessibleEvent selection(this, kind);
  if (kind != QAccessible::SelectionWithin)
    selection.setChild(index);
  TellAccessibility(&selection);
  TellCurrent();
}

void TCustomListBox::TellCurrent() {
  if (!AccessibilityListens() || current_ < 0 || !hasFocus())
    return;
  QAccessibleEvent focus(this, QAccessible::Focus);
  focus.setChild(current_);
  TellAccessibility(&focus);
}

int TCustomListBox::SelCount() const {
  if (!multiSelect_)
    return current_ >= 0 ? 1 : 0;
  return int(std::count_if(items_.begin(), items_.end(),
                           [](const Item &item) { return (item.marks & kSelected) != 0; }));
}

void TCustomListBox::SetMultiSelect(bool multiSelect) {
  if (multiSelect == multiSelect_)
    return;
  Settle();
  // Only a selected current item stays selected across the change.
  const bool currentSelected = current_ >= 0 && Selected(current_);
  for (Item &item : items_)
    item.marks &= std::uint8_t(~kSelected);
  multiSelect_ = multiSelect;
  if (!currentSelected)
    current_ = -1;
  else if (multiSelect_)
    items_[std::size_t(current_)].marks |= kSelected;
  anchor_ = current_;
  viewport()->update();
}

void TCustomListBox::SelectOnly(int index) {
  for (Item &item : items_)
    item.marks &= std::uint8_t(~kSelected);
  items_[std::size_t(index)].marks |= kSelected;
}

void TCustomListBox::SelectRange(int from, int to) {
  for (int i = std::min(from, to); i <= std::max(from, to); ++i)
    items_[std::size_t(i)].marks |= kSelected;
}

void TCustomListBox::ClickAt(int index, Qt::KeyboardModifiers modifiers) {
  const bool shift = modifiers & Qt::ShiftModifier;
  const bool control = modifiers & Qt::ControlModifier;
  const bool toggles = multiSelect_ && (!extendedSelect_ || (control && !shift));
  if (toggles) {
    items_[std::size_t(index)].marks ^= kSelected;
    anchor_ = index;
  } else if (multiSelect_ && shift) {
    if (anchor_ < 0)
      anchor_ = index;
    if (!control)
      for (Item &item : items_)
        item.marks &= std::uint8_t(~kSelected);
    SelectRange(anchor_, index);
  } else if (multiSelect_) {
    SelectOnly(index);
    anchor_ = index;
  }
  current_ = index;
  MakeVisible(index);
  viewport()->update();
  TellSelection(multiSelect_ && !toggles ? -1 : index);
}

void TCustomListBox::MoveCurrent(int index, Qt::KeyboardModifiers modifiers) {
  if (multiSelect_ && extendedSelect_ && !(modifiers & Qt::ControlModifier)) {
    if (modifiers & Qt::ShiftModifier) {
      if (anchor_ < 0)
        anchor_ = current_ >= 0 ? current_ : index;
      for (Item &item : items_)
        item.marks &= std::uint8_t(~kSelected);
      SelectRange(anchor_, index);
    } else {
      SelectOnly(index);
      anchor_ = index;
    }
  }
  current_ = index;
  MakeVisible(index);
  viewport()->update();
  if (!multiSelect_)
    TellSelection(index);
  else if (extendedSelect_ && !(modifiers & Qt::ControlModifier))
    TellSelection(-1);
  else
    TellCurrent(); // the selection stays as it was
}

bool TCustomListBox::Navigate(QKeyEvent *event) {
  Settle();
  if (items_.empty())
    return false;
  const int page = std::max(1, RowsInView() - 1);
  int target = current_;
  switch (event->key()) {
  case Qt::Key_Up:
    target = current_ - 1;
    break;
  case Qt::Key_Down:
    target = current_ + 1;
    break;
  case Qt::Key_PageUp:
    target = current_ - page;
    break;
  case Qt::Key_PageDown:
    target = std::max(current_, 0) + page;
    break;
  case Qt::Key_Home:
    target = 0;
    break;
  case Qt::Key_End:
    target = Count() - 1;
    break;
  case Qt::Key_Space:
    if (!multiSelect_ || extendedSelect_ || current_ < 0)
      return false;
    items_[std::size_t(current_)].marks ^= kSelected;
    viewport()->update();
    TellSelection(current_);
    Click();
    return true;
  default:
    return false;
  }
  target = std::clamp(target, 0, Count() - 1);
  const int before = current_;
  MoveCurrent(target, event->modifiers());
  // A multiple-selection box reports every move key; a single one only a new selection.
  if (multiSelect_ || target != before)
    Click();
  return true;
}

bool TCustomListBox::SelectTyped(QKeyEvent *event) {
  constexpr qint64 kTypingPauseMs = 1000;
  const QString text = event->text();
  const bool command =
      event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (!typeAhead_ || command || text.isEmpty() || !text[0].isPrint())
    return false;
  Settle();
  if (typedLast_.isValid() && typedLast_.elapsed() > kTypingPauseMs)
    typed_.clear();
  typedLast_.start();
  typed_ += text;
  const auto find = [this] {
    // More of a name is looked for from the current item on; the same letter again goes on.
    const int target = FindPrefix(typed_, std::max(current_, 0));
    const bool sameLetter = typed_.count(typed_[0]) == typed_.size();
    return sameLetter && (typed_.size() > 1 || target == current_)
               ? FindPrefix(typed_.left(1), current_ + 1)
               : target;
  };
  int target = find();
  if (target < 0 && typed_ != text) {
    typed_ = text; // no name goes on so: the letter begins another
    target = find();
  }
  if (target >= 0 && target != current_) {
    MoveCurrent(target, Qt::NoModifier);
    Click();
  }
  return true;
}

int TCustomListBox::FindPrefix(const QString &prefix, int from) const {
  const int count = Count();
  for (int step = 0; step < count; ++step) {
    const int index = (from + step) % count;
    const std::string &text = items_[std::size_t(index)].Text();
    const bool marked =
        !text.empty() && text[0] != 0 && (text[0] == sortFirst_ || text[0] == typeAheadMark_);
    const std::size_t skip = marked ? 1 : 0;
    const QString shown =
        QString::fromUtf8(text.data() + skip,
                          qsizetype(std::min(text.size() - skip, std::size_t(prefix.size()) * 4)));
    if (shown.startsWith(prefix, Qt::CaseInsensitive))
      return index;
  }
  return -1;
}

// Geometry

int TCustomListBox::RowsInView() const {
  return std::max(1, viewport()->height() / itemHeight_);
}

int TCustomListBox::MaxTopIndex() const {
  return std::max(0, Count() - RowsInView());
}

int TCustomListBox::TopIndex() const {
  return std::clamp(topIndex_, 0, MaxTopIndex());
}

void TCustomListBox::SetTopIndex(int index) {
  topIndex_ = std::clamp(index, 0, MaxTopIndex());
  SyncScrollBar();
  viewport()->update();
  RowsMoved();
}

void TCustomListBox::SetItemHeight(int height) {
  if (height < 1 || height == itemHeight_)
    return;
  itemHeight_ = height;
  topIndex_ = TopIndex();
  ItemsChanged();
}

int TCustomListBox::ItemAtPos(const QPoint &pos, bool existing) const {
  if (!viewport()->rect().contains(pos))
    return -1;
  const int index = TopIndex() + pos.y() / itemHeight_;
  if (index < Count())
    return index;
  return existing ? -1 : Count();
}

QRect TCustomListBox::ItemRect(int index) const {
  return QRect(-ScrolledLeft(), (index - TopIndex()) * itemHeight_,
               std::max(viewport()->width(), scrollWidth_), itemHeight_);
}

void TCustomListBox::SetScrollWidth(int width) {
  width = std::max(width, 0);
  if (width == scrollWidth_)
    return;
  scrollWidth_ = width;
  SyncScrollBar();
  viewport()->update();
}

int TCustomListBox::ScrolledLeft() const {
  return horizontalScrollBar()->value();
}

void TCustomListBox::MakeVisible(int index) {
  if (index < 0)
    return;
  const int top = TopIndex();
  if (index < top)
    SetTopIndex(index);
  else if (index >= top + RowsInView())
    SetTopIndex(index - RowsInView() + 1);
}

// Updates and window

void TCustomListBox::BeginUpdate() {
  ++updateCount_;
}

void TCustomListBox::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0)
    Refresh();
}

void TCustomListBox::ItemsChanged() {
  // One refresh for any number of changes in a row, after them.
  if (updateCount_ > 0 || refreshPending_)
    return;
  refreshPending_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (refreshPending_ && updateCount_ == 0)
          Refresh();
      },
      Qt::QueuedConnection);
}

void TCustomListBox::Refresh() {
  refreshPending_ = false;
  SyncScrollBar();
  viewport()->update();
  RowsMoved();
}

void TCustomListBox::SyncScrollBar() {
  syncing_ = true;
  QScrollBar *bar = verticalScrollBar();
  bar->setRange(0, MaxTopIndex());
  bar->setPageStep(RowsInView());
  bar->setValue(TopIndex());
  QScrollBar *sideways = horizontalScrollBar();
  sideways->setRange(0, std::max(0, scrollWidth_ - viewport()->width()));
  sideways->setPageStep(viewport()->width());
  sideways->setSingleStep(std::max(1, itemHeight_));
  syncing_ = false;
}

void TCustomListBox::HandleNeeded() {
  if (handleAllocated_)
    return;
  handleAllocated_ = true;
  CreateWnd();
}

// Drawing

void TCustomListBox::DrawItem(int index, const QRect &rect, TOwnerDrawState) {
  canvas_.FillRect(rect);
  canvas_.TextOut(rect.x() + 2, rect.y(), Strings(index));
}

void TCustomListBox::paintEvent(QPaintEvent *event) {
  if (updateCount_ > 0)
    return;
  Settle();
  QPainter painter(viewport());
  const PaintingCanvas bound(canvas_, painter);
  const QPalette &colours = palette();
  const QRect area = event->rect();
  const int top = TopIndex();
  const int first = top + std::max(0, area.top()) / itemHeight_;
  const int last = std::min(Count() - 1, top + area.bottom() / itemHeight_);
  for (int i = first; i <= last; ++i) {
    TOwnerDrawState state = 0;
    if (Selected(i))
      state |= odSelected;
    if (i == current_ && hasFocus())
      state |= odFocused;
    const bool highlight = state & odSelected;
    canvas_.SetBrushColor(colours.color(highlight ? QPalette::Highlight : QPalette::Base));
    canvas_.SetFontColor(colours.color(highlight ? QPalette::HighlightedText : QPalette::Text));
    const QRect rect = ItemRect(i);
    DrawItem(i, rect, state);
    if (state & odFocused) {
      painter.setPen(QPen(canvas_.FontColor(), 1, Qt::DotLine));
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
  }
  // The rest of the area, below the last item.
  const int below = last >= first ? ItemRect(last).y() + itemHeight_ : area.top();
  if (below <= area.bottom())
    painter.fillRect(QRect(area.left(), below, area.width(), area.bottom() - below + 1),
                     colours.color(QPalette::Base));
}

// Input

void TCustomListBox::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  RouteMousePress(event);
  // A press in the selection whose release went elsewhere (a dialog its double click opened)
  // is over.
  pressedInSelection_ = -1;
  const int index = ItemAtPos(event->position().toPoint(), true);
  if (index < 0)
    return;
  Settle();
  if (multiSelect_ && extendedSelect_ && DragMode() == TDragMode::dmAutomatic &&
      event->modifiers() == Qt::NoModifier && Selected(index) && SelCount() > 1) {
    pressedInSelection_ = index;
    current_ = index;
    viewport()->update();
    return;
  }
  ClickAt(index, event->modifiers());
  Click();
}

void TCustomListBox::mouseMoveEvent(QMouseEvent *event) {
  if (RouteMouseMove(event))
    pressedInSelection_ = -1; // the press began a drag of the selection
  else
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TCustomListBox::mouseReleaseEvent(QMouseEvent *event) {
  const int index = std::exchange(pressedInSelection_, -1);
  if (index >= 0 && index < Count() && event->button() == Qt::LeftButton) {
    ClickAt(index, event->modifiers());
    Click();
  }
  QAbstractScrollArea::mouseReleaseEvent(event);
}

void TCustomListBox::mouseDoubleClickEvent(QMouseEvent *event) {
  // The second press of a double click selects like the first.
  mousePressEvent(event);
  if (event->button() == Qt::LeftButton)
    DblClick();
}

void TCustomListBox::keyPressEvent(QKeyEvent *event) {
  RouteKeyPress(event, [this](QKeyEvent *key) {
    if (!Navigate(key) && !SelectTyped(key))
      QAbstractScrollArea::keyPressEvent(key);
  });
}

void TCustomListBox::dragEnterEvent(QDragEnterEvent *event) {
  RouteDragMove(event, TDragState::dsDragEnter);
}

void TCustomListBox::dragMoveEvent(QDragMoveEvent *event) {
  RouteDragMove(event, TDragState::dsDragMove);
}

void TCustomListBox::dragLeaveEvent(QDragLeaveEvent *) {
  RouteDragLeave();
}

void TCustomListBox::dropEvent(QDropEvent *event) {
  RouteDrop(event);
}

void TCustomListBox::focusInEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void TCustomListBox::focusOutEvent(QFocusEvent *event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// Qt's side

bool TCustomListBox::event(QEvent *event) {
  const bool handled = QAbstractScrollArea::event(event);
  if (event->type() == QEvent::Polish)
    HandleNeeded();
  return handled;
}

void TCustomListBox::changeEvent(QEvent *event) {
  if (event->type() == QEvent::FontChange)
    canvas_.SetFont(font());
  QAbstractScrollArea::changeEvent(event);
  RouteChange(event);
}

void TCustomListBox::resizeEvent(QResizeEvent *event) {
  QAbstractScrollArea::resizeEvent(event);
  topIndex_ = TopIndex();
  if (!syncing_)
    SyncScrollBar();
  RowsMoved();
}

void TCustomListBox::scrollContentsBy(int, int) {
  if (syncing_)
    return;
  topIndex_ = std::clamp(verticalScrollBar()->value(), 0, MaxTopIndex());
  viewport()->update();
  RowsMoved();
}

} // namespace qm
