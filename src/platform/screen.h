#pragma once

#include "platform/cursor.h"

namespace qm {

// The screen as the controls see it: the cursor shown over the whole application, whatever
// widget is under the pointer (crDefault lets every widget show its own again).
class TScreen {
public:
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);

private:
  TCursor cursor_ = crDefault;
};

extern TScreen *const Screen;

} // namespace qm
