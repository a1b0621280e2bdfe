#pragma once

#include "platform/object.h"

class QMimeData;

namespace qm {

// What a drag carries. The platform calls Finished when the drag ends, dropped or not; a
// drag object that owns itself frees itself there.
class TDragObject : public TObject {
public:
  virtual void Finished(TObject *target, int x, int y, bool accepted) {
    (void)target, (void)x, (void)y, (void)accepted;
  }
  // Adds what other applications receive when the drag leaves this one.
  virtual void AddMimeData(QMimeData &data) const { (void)data; }
};

} // namespace qm
