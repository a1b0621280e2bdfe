#include "platform/cursor.h"

namespace qm {

Qt::CursorShape CursorShape(TCursor cursor) {
  switch (cursor) {
  case crNone:
    return Qt::BlankCursor;
  case crIBeam:
    return Qt::IBeamCursor;
  case crHourGlass:
    return Qt::WaitCursor;
  case crDrag:
    return Qt::DragMoveCursor;
  case crNoDrop:
    return Qt::ForbiddenCursor;
  case crMultiDrag:
    return Qt::DragCopyCursor;
  default:
    return Qt::ArrowCursor;
  }
}

} // namespace qm
