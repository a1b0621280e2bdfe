#pragma once

#include "platform/object.h"

#include <QColor>
#include <QImage>
#include <string>

namespace qm {

// A picture held in memory, such as a glyph of the controls. Pixels are opaque: what they had
// of transparency is dropped on loading, as a device bitmap would.
class TBitmap : public TObject {
public:
  TBitmap() = default;

  // Loads the library's resource of that name (the Qt resource ":/qm/<name>"). The loaders
  // raise Exception when nothing can be read, and then leave the bitmap as it was.
  void LoadFromResourceName(const std::string &name);
  void LoadFromFile(const std::string &path);
  void LoadFromImage(const QImage &image);

  bool Empty() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // The colour at a pixel; an invalid colour outside the picture.
  QColor Pixel(int x, int y) const;

  const QImage &Image() const { return image_; }
  // The picture with the pixels of one colour made fully transparent; the last one made is
  // kept, since a glyph is drawn with the same colour line after line.
  const QImage &TransparentImage(const QColor &colour) const;

private:
  QImage image_;
  mutable QImage transparent_;
  mutable QColor transparentColour_;
};

} // namespace qm
