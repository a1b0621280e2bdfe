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

  // Loads the library's resource of that name (the Qt resource ":/qm/<name>"), and its picture
  // at twice the size (":/qm/<name>@2x") where there is one. The loaders raise Exception when
  // nothing can be read, and then leave the bitmap as it was.
  void LoadFromResourceName(const std::string &name);
  void LoadFromFile(const std::string &path);
  void LoadFromImage(const QImage &image);

  bool Empty() const { return image_.isNull(); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // The colour at a pixel; an invalid colour outside the picture.
  QColor Pixel(int x, int y) const;

  const QImage &Image() const { return image_; }
  // The picture to draw on a device of that pixel ratio: the one at twice the size, drawn at
  // the size of this one, from a ratio of 1.5 on where there is one; Image otherwise. Its own
  // ratio tells which it is. The size and pixels of the bitmap are always Image's.
  const QImage &ImageFor(qreal devicePixelRatio) const;
  // ImageFor the ratio, with the pixels of one colour made fully transparent; the last one
  // made is kept, since a glyph is drawn with the same colour line after line.
  const QImage &TransparentImage(const QColor &colour, qreal devicePixelRatio = 1) const;

private:
  struct Transparent {
    QImage image;
    QColor colour;
  };
  QImage image_;
  QImage doubled_; // the same picture at twice the size, or none
  mutable Transparent transparent_, transparentDoubled_;
};

} // namespace qm
