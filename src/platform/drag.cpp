#include "platform/drag.h"

#include <QDrag>
#include <utility>

namespace qm {

namespace {

// User-interface thread only, as every drag is.
TDragPerformer &Performer() {
  static TDragPerformer performer;
  return performer;
}

TDropPlace &LastDrop() {
  static TDropPlace place;
  return place;
}

} // namespace

void SetDragPerformer(TDragPerformer performer) {
  Performer() = std::move(performer);
}

Qt::DropAction PerformDrag(QDrag &drag) {
  if (Performer())
    return Performer()(drag);
  return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void NoteDrop(TObject *target, const QPoint &pos) {
  LastDrop() = TDropPlace{target, pos, true};
}

TDropPlace TakeDrop() {
  return std::exchange(LastDrop(), TDropPlace{});
}

} // namespace qm
