#include "platform/bitmap.h"

#include "platform/exception.h"
#include "platform/utf8.h"

namespace qm {

void TBitmap::LoadFromResourceName(const std::string &name) {
  QImage image(QStringLiteral(":/qm/") + FromUtf8Bytes(name));
  if (image.isNull())
    throw Exception("Resource " + name + " not found");
  LoadFromImage(image);
}

void TBitmap::LoadFromFile(const std::string &path) {
  QImage image(FromUtf8Bytes(path));
  if (image.isNull())
    throw Exception("Cannot read bitmap " + path);
  LoadFromImage(image);
}

void TBitmap::LoadFromImage(const QImage &image) {
  image_ = image.convertToFormat(QImage::Format_RGB32);
  transparent_ = QImage();
  transparentColour_ = QColor();
}

QColor TBitmap::Pixel(int x, int y) const {
  if (!image_.valid(x, y))
    return QColor();
  return image_.pixelColor(x, y);
}

const QImage &TBitmap::TransparentImage(const QColor &colour) const {
  if (!transparent_.isNull() && colour == transparentColour_)
    return transparent_;
  transparent_ = image_.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour.rgb();
  for (int y = 0; colour.isValid() && y < transparent_.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(transparent_.scanLine(y));
    for (int x = 0; x < transparent_.width(); ++x)
      if (line[x] == key)
        line[x] = qRgba(0, 0, 0, 0);
  }
  transparentColour_ = colour;
  return transparent_;
}

} // namespace qm
