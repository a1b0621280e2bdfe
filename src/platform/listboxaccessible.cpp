/*
 * Presents a TCustomListBox to Qt's accessibility layer as a table of one column, and routes
 * accessibility events. Once the factory is installed, Qt's lookup for a widget reaches
 * MakeListBoxAccessible, which wraps a list box in a ListBoxAccessible; that makes a RowAccessible
 * for a row when it is first asked for and keeps its id. The wrappers copy no item data: queries
 * read the box as it is at that moment, so a row wrapper stands for a position, not for a
 * particular item. Events take a separate path, to the installed sink or, without one, to Qt.
 */
#include "platform/listboxaccessible.h"

#include "platform/listbox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <mutex>
#include <unordered_map>

namespace qm {

namespace {

// Item texts are taken as UTF-8; passing the size keeps a text with an embedded NUL whole.
QString Shown(const std::string &text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

class ListBoxAccessible;

// One row of a list box. It names its box and row; once the box holds fewer rows it is no
// longer valid.
class RowAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
  RowAccessible(TCustomListBox *box, int row) : box_(box), row_(row) {}

  // Checked at each call because the box can shrink or go while a client still holds the row. A
  // wrapper whose row vanished becomes valid again when the box grows back past it.
  bool isValid() const override { return box_ && row_ < box_->Count(); }
  QObject *object() const override { return nullptr; }
  QWindow *window() const override { return box_ ? box_->window()->windowHandle() : nullptr; }
  QAccessibleInterface *parent() const override {
    return box_ ? QAccessible::queryAccessibleInterface(box_.data()) : nullptr;
  }
  QAccessibleInterface *child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface *) const override { return -1; }
  QAccessibleInterface *childAt(int, int) const override { return nullptr; }
  QString text(QAccessible::Text kind) const override {
    if (!isValid())
      return QString();
    if (kind == QAccessible::Name)
      return Shown(box_->ItemAccessibleName(row_));
    if (kind == QAccessible::Description)
      return Shown(box_->ItemAccessibleDescription(row_));
    return QString();
  }
  void setText(QAccessible::Text, const QString &) override {}
  QRect rect() const override {
    if (!isValid())
      return QRect();
    const QRect row = box_->ItemRect(row_);
    // ItemRect is relative to the client area, whereas Qt expects screen coordinates here.
    return QRect(box_->viewport()->mapToGlobal(row.topLeft()), row.size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid())
      return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = box_->Selected(row_);
    // The current item of a multiple selection need not be selected, so this is worked out apart
    // from the selected state.
    state.focused = row_ == box_->ItemIndex() && box_->hasFocus();
    const QRect row = box_->ItemRect(row_);
    // With rows 16 pixels high, the first at y 0, and a viewport 160 high, row 10 starts at y 160
    // and is offscreen; a row only partly in view still counts as visible.
    state.invisible = state.offscreen = !box_->viewport()->rect().intersects(row);
    return state;
  }
  // The cast matters: with two base classes the cell part has its own address, which a void
  // pointer cannot adjust later.
  void *interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface *>(this)
               : nullptr;
  }

  // The cell of a list of one column.
  bool isSelected() const override { return isValid() && box_->Selected(row_); }
  QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
  QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return 0; }
  int rowIndex() const override { return row_; }
  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QAccessibleInterface *table() const override { return parent(); }

private:
  // Turns null when the box is destroyed, which isValid, window and parent test for.
  QPointer<TCustomListBox> box_;
  int row_;
};

// The box: a list of one column whose rows are its children.
class ListBoxAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
  explicit ListBoxAccessible(TCustomListBox *box)
      : QAccessibleWidget(box, QAccessible::List), box_(box) {}
  // The rows have no QObject whose destruction would remove them from Qt's cache, so they are
  // deleted here by id.
  ~ListBoxAccessible() override {
    for (const auto &[row, id] : rows_)
      QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return box_->Count(); }
  QAccessibleInterface *child(int index) const override { return Row(index); }
  int indexOfChild(const QAccessibleInterface *child) const override {
    // A row answers with its cell part through interface_cast; an interface that has none, or
    // whose table is another box, gives -1.
    const auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
    return cell && cell->table() == this ? cell->rowIndex() : -1;
  }
  QAccessibleInterface *childAt(int x, int y) const override {
    const QPoint at = box_->viewport()->mapFromGlobal(QPoint(x, y));
    // A point outside the client area or below the last item yields -1, which Row turns into null.
    return Row(box_->ItemAtPos(at, true));
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = box_->MultiSelect();
    // ExtendedSelect is on by default even in a box of single selection, so it counts only
    // together with MultiSelect.
    state.extSelectable = box_->MultiSelect() && box_->ExtendedSelect();
    return state;
  }
  void *interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TableInterface)
      return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QAccessibleInterface *caption() const override { return nullptr; }
  QAccessibleInterface *summary() const override { return nullptr; }
  QAccessibleInterface *cellAt(int row, int column) const override {
    return column == 0 ? Row(row) : nullptr;
  }
  int selectedCellCount() const override { return box_->SelCount(); }
  QList<QAccessibleInterface *> selectedCells() const override {
    QList<QAccessibleInterface *> cells;
    for (const int row : selectedRows())
      cells.append(Row(row));
    return cells;
  }
  QString columnDescription(int) const override { return QString(); }
  QString rowDescription(int row) const override {
    return row >= 0 && row < box_->Count() ? Shown(box_->ItemAccessibleDescription(row))
                                           : QString();
  }
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override { return box_->SelCount(); }
  int columnCount() const override { return 1; }
  int rowCount() const override { return box_->Count(); }
  QList<int> selectedColumns() const override { return {}; }
  // Without MultiSelect the selection is the current item, so the list holds at most one row.
  // Otherwise all rows are scanned, which gives them in ascending order at a cost that grows with
  // Count.
  QList<int> selectedRows() const override {
    QList<int> rows;
    if (!box_->MultiSelect()) {
      if (box_->ItemIndex() >= 0)
        rows.append(box_->ItemIndex());
      return rows;
    }
    for (int row = 0; row < box_->Count(); ++row)
      if (box_->Selected(row))
        rows.append(row);
    return rows;
  }
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override {
    return row >= 0 && row < box_->Count() && box_->Selected(row);
  }
  // As a user's click selects: the box reports it as it reports theirs.
  bool selectRow(int row) override { return SelectRow(row, true); }
  bool unselectRow(int row) override { return SelectRow(row, false); }
  bool selectColumn(int) override { return false; }
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent *) override {}

private:
  // Gives the same wrapper for a row each time, so clients see a stable identity. The range check
  // comes first because a cached wrapper may outlast its row: after a shrink from 10 rows to 5,
  // row 7 stays in the map but null is returned.
  QAccessibleInterface *Row(int row) const {
    if (row < 0 || row >= box_->Count())
      return nullptr;
    const auto found = rows_.find(row);
    if (found != rows_.end())
      return QAccessible::accessibleInterface(found->second);
    auto *made = new RowAccessible(box_, row);
    // Registering hands the wrapper to Qt's cache, so only the id is kept here.
    rows_.emplace(row, QAccessible::registerAccessibleInterface(made));
    return made;
  }
  bool SelectRow(int row, bool selected) {
    if (row < 0 || row >= box_->Count())
      return false;
    // True means that the request was passed to the box, not that the selection changed.
    box_->SelectForUser(row, selected);
    return true;
  }

  TCustomListBox *box_;
  mutable std::unordered_map<int, QAccessible::Id> rows_;
};

QAccessibleInterface *MakeListBoxAccessible(const QString &, QObject *object) {
  // Goes by the object's type and ignores the class name, since TCustomListBox has no Q_OBJECT and
  // so no name of its own in Qt's meta-object system. Null leaves other objects to Qt's remaining
  // factories.
  auto *box = dynamic_cast<TCustomListBox *>(object);
  return box ? new ListBoxAccessible(box) : nullptr;
}

// Returns a reference so that SetAccessibilityEventSink can assign through it.
AccessibilityEventSink &Sink() {
  static AccessibilityEventSink sink = nullptr; // user-interface thread
  return sink;
}

} // namespace

void SetAccessibilityEventSink(AccessibilityEventSink sink) {
  Sink() = sink;
}

bool AccessibilityListens() {
  // A sink counts as a listener even while Qt's accessibility is inactive.
  return Sink() || QAccessible::isActive();
}

void TellAccessibility(QAccessibleEvent *event) {
  // An event goes to one receiver only: while a sink is set, Qt does not get it from here.
  if (Sink())
    Sink()(event);
  else
    QAccessible::updateAccessibility(event);
}

void InstallListBoxAccessibility() {
  static std::once_flag installed;
  std::call_once(installed, [] { QAccessible::installFactory(MakeListBoxAccessible); });
}

} // namespace qm
