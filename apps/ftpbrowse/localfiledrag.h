#pragma once

#include "platform/dragobject.h"

#include <string>

namespace ftpbrowse {

// What a drag out of the local file box carries: the full path of one local file or
// directory. It frees itself when the platform ends the drag.
class LocalFileDrag : public qm::TDragObject {
public:
  explicit LocalFileDrag(std::string path) : FPath(std::move(path)) {}
  const std::string &Path() const { return FPath; }

  void Finished(qm::TObject *, int, int, bool) override { delete this; }
  // Other applications receive a file URL.
  void AddMimeData(QMimeData &data) const override;

private:
  std::string FPath;
};

} // namespace ftpbrowse
