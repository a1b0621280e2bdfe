#pragma once

#include "platform/component.h"
#include "platform/cursor.h"

#include <QFont>
#include <QMimeData>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <functional>

class QDragMoveEvent;
class QDropEvent;
class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace qm {

class TDragObject;

enum class TDragState : std::uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
// Automatic: pressing the left button and moving the mouse starts a drag.
enum class TDragMode : std::uint8_t { dmManual, dmAutomatic };

using TNotifyEvent = std::function<void(TObject *sender)>;
using TKeyPressEvent = std::function<void(TObject *sender, char &key)>;
using TDragOverEvent = std::function<void(TObject *sender, TObject *source, int x, int y,
                                          TDragState state, bool &accept)>;
using TStartDragEvent = std::function<void(TObject *sender, TDragObject *&dragObject)>;
using TDragDropEvent = std::function<void(TObject *sender, TObject *source, int x, int y)>;
using TEndDragEvent = std::function<void(TObject *sender, TObject *target, int x, int y)>;

// Mime data of a drag inside the application: carries the object that the controls' drag-over
// notification passes on as the drag's source (typically a drag object).
class TDragSourceData : public QMimeData {
public:
  explicit TDragSourceData(TObject *source) : source_(source) {}
  TObject *Source() const { return source_; }

private:
  TObject *source_;
};

// What every control offers over its widget. A control class derives from a QWidget class
// first and from TControl second, hands its widget to the constructor, and routes the Qt events
// it receives to the helpers below, which raise the virtual notifications; the notifications
// fire the OnXxx events.
//
// Coordinates of the notifications and of ClientRect are those of the client area: for a
// scrolling control its viewport, for the others the widget itself.
class TControl : public TComponent {
public:
  QWidget *Widget() const { return widget_; }

  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void SetLeft(int left);
  void SetTop(int top);
  void SetWidth(int width);
  void SetHeight(int height);
  void SetBounds(int left, int top, int width, int height);
  QRect ClientRect() const;

  // Whether the control shows when its parent does (not whether it is on screen now).
  bool Visible() const;
  void SetVisible(bool visible);
  bool Focused() const;
  void SetFocus();

  QFont Font() const;
  void SetFont(const QFont &font);
  // Asks for the client area to be painted again.
  void Invalidate();

  // A control placed into another control goes into that one's client area; the visibility
  // stays as it was.
  QWidget *Parent() const;
  void SetParent(QWidget *parent);

  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode mode) { dragMode_ = mode; }
  // Starts a drag now: OnStartDrag gives the drag object (none: no drag); the platform carries
  // it out, then fires OnEndDrag and calls the object's Finished, dropped or not, and touches
  // it no more. True when it was dropped on a control that took it.
  bool BeginDrag();

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TKeyPressEvent OnKeyPress;
  TDragOverEvent OnDragOver;
  TStartDragEvent OnStartDrag;
  // A drop on this control, after a drag-over that accepted it.
  TDragDropEvent OnDragDrop;
  // The end of a drag this control started; the target is nil when it was not dropped.
  TEndDragEvent OnEndDrag;

protected:
  TControl(QWidget *widget, TComponent *owner);

  virtual void Click();
  virtual void DblClick();
  // Sees every typed one-byte (ASCII) character first, Enter as 13; setting key to 0 swallows
  // it, another value replaces it. Other characters go to the widget unseen.
  virtual void KeyPress(char &key);
  // Accept starts true exactly when an OnDragOver handler is assigned, which may change it.
  virtual void DragOver(TObject *source, int x, int y, TDragState state, bool &accept);
  virtual void DoStartDrag(TDragObject *&dragObject);
  virtual void DragDrop(TObject *source, int x, int y);
  virtual void DoEndDrag(TObject *target, int x, int y);
  // The control's font has changed (set on it, or inherited from its parent).
  virtual void FontChanged() {}

  // The widget that holds the control's contents and receives its input.
  virtual QWidget *ClientWidget() const { return widget_; }

  // For the destructor of each control class, while the widget is still whole: sends the
  // removal notices and frees the owned components (often child widgets of this one).
  void DestroyingControl();

  // Event routing. RouteKeyPress calls handle with the event when the key press goes on to the
  // widget (unchanged, or with the replaced character).
  void RouteKeyPress(QKeyEvent *event, const std::function<void(QKeyEvent *)> &handle);
  void RouteDragMove(QDragMoveEvent *event, TDragState state);
  void RouteDragLeave();
  void RouteDrop(QDropEvent *event);
  // A left press notes where a drag may begin; a move with it held beyond the platform's drag
  // distance starts one in automatic mode, and then RouteMouseMove is true.
  void RouteMousePress(QMouseEvent *event);
  bool RouteMouseMove(QMouseEvent *event);
  void RouteChange(QEvent *event);

private:
  QWidget *widget_;
  TCursor cursor_ = crDefault;
  TDragMode dragMode_ = TDragMode::dmManual;
  bool pressed_ = false; // the left button went down on the client area and is held
  QPoint pressPos_;
  // The drag in progress over this control, for the leave notification, which Qt sends bare.
  TObject *dragSource_ = nullptr;
  QPoint dragPos_;
};

} // namespace qm
