#pragma once

#include "platform/screen.h"

namespace qm {

// Shows the hourglass on the screen while it lives, then the cursor shown before, also when an
// exception leaves the scope.
class TBusyCursor {
public:
  TBusyCursor() : previous_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~TBusyCursor() { Screen->SetCursor(previous_); }
  TBusyCursor(const TBusyCursor &) = delete;
  TBusyCursor &operator=(const TBusyCursor &) = delete;

private:
  TCursor previous_;
};

} // namespace qm
