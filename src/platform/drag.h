#pragma once

#include <QPoint>
#include <Qt>
#include <functional>

class QDrag;

namespace qm {

class TObject;

// How a drag that a control starts is carried out. By default the window system's drag
// (QDrag::exec), which also takes it to other applications and delivers the drag and drop
// events to the controls it passes. Replaceable where the window system has none (the
// offscreen surface of tests gives up at once); nil restores the default.
using TDragPerformer = std::function<Qt::DropAction(QDrag &drag)>;
void SetDragPerformer(TDragPerformer performer);
Qt::DropAction PerformDrag(QDrag &drag);

// Where the drag carried out now was dropped: the control that took the drop notes itself and
// the point in its client area; the control that started the drag takes the note at its end.
struct TDropPlace {
  TObject *Target = nullptr;
  QPoint Pos;
  bool Dropped = false;
};
void NoteDrop(TObject *target, const QPoint &pos);
TDropPlace TakeDrop();

} // namespace qm
