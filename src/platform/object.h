#pragma once

namespace qm {

// Root of every class whose instances travel as the object attached to a list item (bitmaps,
// directory nodes): the receiver tests the class with dynamic_cast before it uses one.
class TObject {
public:
  TObject() = default;
  TObject(const TObject &) = delete;
  TObject &operator=(const TObject &) = delete;
  virtual ~TObject() = default;
};

} // namespace qm
