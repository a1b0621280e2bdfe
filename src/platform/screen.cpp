#include "platform/screen.h"

#include <QGuiApplication>

namespace qm {

namespace {
TScreen theScreen;
} // namespace

TScreen *const Screen = &theScreen;

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_)
    return;
  const bool overriding = cursor_ != crDefault;
  cursor_ = cursor;
  if (cursor == crDefault)
    QGuiApplication::restoreOverrideCursor();
  else if (overriding)
    QGuiApplication::changeOverrideCursor(QCursor(CursorShape(cursor)));
  else
    QGuiApplication::setOverrideCursor(QCursor(CursorShape(cursor)));
}

} // namespace qm
