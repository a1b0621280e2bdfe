#include "platform/control.h"

#include "platform/drag.h"
#include "platform/dragobject.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace qm {

namespace {

// The character a key press types, when it is one byte (ASCII, control characters included).
bool TypedChar(const QKeyEvent &event, char &key) {
  const QString text = event.text();
  if (text.size() != 1 || text[0].unicode() >= 0x80)
    return false;
  key = char(text[0].unicode());
  return true;
}

// The key code of a key press that types the character.
Qt::Key KeyOfChar(char key) {
  switch (key) {
  case '\r':
    return Qt::Key_Return;
  case '\x1b':
    return Qt::Key_Escape;
  case '\b':
    return Qt::Key_Backspace;
  case '\t':
    return Qt::Key_Tab;
  default:
    break;
  }
  if (key >= 'a' && key <= 'z')
    return Qt::Key(key - 'a' + 'A');
  if (key >= ' ' && key <= '~')
    return Qt::Key(key);
  return Qt::Key_unknown;
}

} // namespace

TControl::TControl(QWidget *widget, TComponent *owner) : TComponent(owner), widget_(widget) {}

void TControl::SetCursor(TCursor cursor) {
  cursor_ = cursor;
  if (cursor == crDefault)
    widget_->unsetCursor();
  else
    widget_->setCursor(CursorShape(cursor));
}

int TControl::Left() const {
  return widget_->x();
}
int TControl::Top() const {
  return widget_->y();
}
int TControl::Width() const {
  return widget_->width();
}
int TControl::Height() const {
  return widget_->height();
}
void TControl::SetLeft(int left) {
  widget_->move(left, widget_->y());
}
void TControl::SetTop(int top) {
  widget_->move(widget_->x(), top);
}
void TControl::SetWidth(int width) {
  widget_->resize(width, widget_->height());
}
void TControl::SetHeight(int height) {
  widget_->resize(widget_->width(), height);
}

void TControl::SetBounds(int left, int top, int width, int height) {
  widget_->setGeometry(left, top, width, height);
}

QRect TControl::ClientRect() const {
  return ClientWidget()->rect();
}

bool TControl::Visible() const {
  QWidget *parent = widget_->parentWidget();
  return parent ? widget_->isVisibleTo(parent) : widget_->isVisible();
}

void TControl::SetVisible(bool visible) {
  widget_->setVisible(visible);
}
bool TControl::Focused() const {
  return widget_->hasFocus();
}
void TControl::SetFocus() {
  widget_->setFocus(Qt::OtherFocusReason);
}
QFont TControl::Font() const {
  return widget_->font();
}
void TControl::SetFont(const QFont &font) {
  widget_->setFont(font);
}
void TControl::Invalidate() {
  ClientWidget()->update();
}

QWidget *TControl::Parent() const {
  QWidget *parent = widget_->parentWidget();
  if (parent)
    if (auto *outer = dynamic_cast<TControl *>(parent->parentWidget()))
      if (outer->ClientWidget() == parent)
        return outer->widget_;
  return parent;
}

void TControl::SetParent(QWidget *parent) {
  if (auto *control = dynamic_cast<TControl *>(parent))
    parent = control->ClientWidget();
  const bool visible = Visible();
  widget_->setParent(parent);
  // Qt hides a widget that changes parent.
  if (visible && parent)
    widget_->show();
}

void TControl::Click() {
  if (OnClick)
    OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick)
    OnDblClick(this);
}

void TControl::KeyPress(char &key) {
  if (OnKeyPress)
    OnKeyPress(this, key);
}

void TControl::DragOver(TObject *source, int x, int y, TDragState state, bool &accept) {
  accept = bool(OnDragOver);
  if (OnDragOver)
    OnDragOver(this, source, x, y, state, accept);
}

void TControl::DoStartDrag(TDragObject *&dragObject) {
  if (OnStartDrag)
    OnStartDrag(this, dragObject);
}

void TControl::DragDrop(TObject *source, int x, int y) {
  if (OnDragDrop)
    OnDragDrop(this, source, x, y);
}

void TControl::DoEndDrag(TObject *target, int x, int y) {
  if (OnEndDrag)
    OnEndDrag(this, target, x, y);
}

bool TControl::BeginDrag() {
  pressed_ = false;
  TDragObject *object = nullptr;
  DoStartDrag(object);
  if (!object)
    return false;
  QPointer<QDrag> drag = new QDrag(widget_);
  auto *data = new TDragSourceData(object);
  object->AddMimeData(*data);
  drag->setMimeData(data);
  TakeDrop(); // a note left by a drag that did not come from here is not this one's
  const QPointer<QWidget> alive = widget_;
  PerformDrag(*drag);
  const TDropPlace place = TakeDrop();
  // Qt frees a drag it carried out itself; freeing it twice later is harmless.
  if (drag)
    drag->deleteLater();
  if (alive)
    DoEndDrag(place.Target, place.Pos.x(), place.Pos.y());
  object->Finished(place.Target, place.Pos.x(), place.Pos.y(), place.Dropped);
  return place.Dropped;
}

void TControl::DestroyingControl() {
  Destroying();
  // Newest first, as the component's own destructor would; each one leaves the list itself.
  while (ComponentCount() > 0)
    delete Components(ComponentCount() - 1);
}

void TControl::RouteKeyPress(QKeyEvent *event, const std::function<void(QKeyEvent *)> &handle) {
  char key = 0;
  if (!TypedChar(*event, key)) {
    handle(event);
    return;
  }
  const char typed = key;
  KeyPress(key);
  if (key == 0) {
    event->accept();
    return;
  }
  if (key == typed) {
    handle(event);
    return;
  }
  QKeyEvent replaced(event->type(), KeyOfChar(key), event->modifiers(), QString(QChar(key)),
                     event->isAutoRepeat(), event->count());
  handle(&replaced);
  event->setAccepted(replaced.isAccepted());
}

void TControl::RouteDragMove(QDragMoveEvent *event, TDragState state) {
  const auto *data = dynamic_cast<const TDragSourceData *>(event->mimeData());
  dragSource_ = data ? data->Source() : dynamic_cast<TObject *>(event->source());
  dragPos_ = event->position().toPoint();
  bool accept = false;
  DragOver(dragSource_, dragPos_.x(), dragPos_.y(), state, accept);
  // The enter is always taken, so that the moves keep coming while the answer may change.
  if (accept || state == TDragState::dsDragEnter)
    event->acceptProposedAction();
  else
    event->ignore();
}

void TControl::RouteDragLeave() {
  bool accept = false;
  DragOver(dragSource_, dragPos_.x(), dragPos_.y(), TDragState::dsDragLeave, accept);
  dragSource_ = nullptr;
}

void TControl::RouteDrop(QDropEvent *event) {
  const auto *data = dynamic_cast<const TDragSourceData *>(event->mimeData());
  TObject *source = data ? data->Source() : dynamic_cast<TObject *>(event->source());
  const QPoint pos = event->position().toPoint();
  dragSource_ = nullptr;
  event->acceptProposedAction();
  NoteDrop(this, pos);
  DragDrop(source, pos.x(), pos.y());
}

void TControl::RouteMousePress(QMouseEvent *event) {
  pressed_ = event->button() == Qt::LeftButton;
  pressPos_ = event->position().toPoint();
}

bool TControl::RouteMouseMove(QMouseEvent *event) {
  if (!(event->buttons() & Qt::LeftButton))
    pressed_ = false;
  if (!pressed_ || dragMode_ != TDragMode::dmAutomatic)
    return false;
  if ((event->position().toPoint() - pressPos_).manhattanLength() <
      QApplication::startDragDistance())
    return false;
  BeginDrag();
  return true;
}

void TControl::RouteChange(QEvent *event) {
  if (event->type() == QEvent::FontChange)
    FontChanged();
}

} // namespace qm
