#include "platform/bitmap.h"

#include "platform/exception.h"
#include "platform/utf8.h"

namespace qm {

void TBitmap::LoadFromResourceName(const std::string &name) {
  const QString path = QStringLiteral(":/qm/") + FromUtf8Bytes(name);
  QImage image(path);
  if (image.isNull())
    throw Exception("Resource " + name + " not found");
  LoadFromImage(image);
  const QImage doubled(path + QStringLiteral("@2x"));
  if (doubled.size() == image.size() * 2) {
    doubled_ = doubled.convertToFormat(QImage::Format_RGB32);
    doubled_.setDevicePixelRatio(2);
  }
}

void TBitmap::LoadFromFile(const std::string &path) {
  QImage image(FromUtf8Bytes(path));
  if (image.isNull())
    throw Exception("Cannot read bitmap " + path);
  LoadFromImage(image);
}

void TBitmap::LoadFromImage(const QImage &image) {
  image_ = image.convertToFormat(QImage::Format_RGB32);
  doubled_ = QImage();
  transparent_ = transparentDoubled_ = Transparent();
}

QColor TBitmap::Pixel(int x, int y) const {
  if (!image_.valid(x, y))
    return QColor();
  return image_.pixelColor(x, y);
}

const QImage &TBitmap::ImageFor(qreal devicePixelRatio) const {
  constexpr qreal kDoubledFrom = 1.5;
  return devicePixelRatio >= kDoubledFrom && !doubled_.isNull() ? doubled_ : image_;
}

const QImage &TBitmap::TransparentImage(const QColor &colour, qreal devicePixelRatio) const {
  const QImage &picture = ImageFor(devicePixelRatio);
  Transparent &made = &picture == &doubled_ ? transparentDoubled_ : transparent_;
  if (!made.image.isNull() && colour == made.colour)
    return made.image;
  made.image = picture.convertToFormat(QImage::Format_ARGB32);
  const QRgb key = colour.rgb();
  for (int y = 0; colour.isValid() && y < made.image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(made.image.scanLine(y));
    for (int x = 0; x < made.image.width(); ++x)
      if (line[x] == key)
        line[x] = qRgba(0, 0, 0, 0);
  }
  made.colour = colour;
  return made.image;
}

} // namespace qm
