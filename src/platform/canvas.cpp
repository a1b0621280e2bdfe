#include "platform/canvas.h"

#include "platform/bitmap.h"
#include "platform/utf8.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

namespace qm {

TCanvas::TCanvas(QFont font) : font_(std::move(font)), metrics_(font_) {}

TCanvas::TCanvas(QPainter *painter) : painter_(painter), font_(painter->font()), metrics_(font_) {}

TCanvas::TCanvas(QImage *image)
    : ownPainter_(std::make_unique<QPainter>(image)), painter_(ownPainter_.get()),
      font_(painter_->font()), metrics_(font_) {}

TCanvas::~TCanvas() = default;

void TCanvas::SetPainter(QPainter *painter) {
  painter_ = painter;
  if (painter_)
    painter_->setFont(font_);
}

void TCanvas::SetFont(const QFont &font) {
  font_ = font;
  metrics_ = QFontMetrics(font_);
  laidOut_.clear();
  if (painter_)
    painter_->setFont(font_);
}

int TCanvas::TextWidth(const std::string &text) const {
  return metrics_.horizontalAdvance(FromUtf8Bytes(text));
}

int TCanvas::TextHeight(const std::string &) const {
  return metrics_.height();
}

void TCanvas::FillRect(const QRect &rect) {
  if (painter_)
    painter_->fillRect(rect, brushColor_);
}

const QStaticText &TCanvas::LaidOut(std::string_view text) {
  constexpr std::size_t kMostLaidOut = 2048; // several screens of lines of a few fields
  const auto found = laidOut_.find(text);
  if (found != laidOut_.end())
    return found->second;
  if (laidOut_.size() >= kMostLaidOut)
    laidOut_.clear();
  QStaticText laid(QString::fromUtf8(text.data(), qsizetype(text.size())));
  laid.setTextFormat(Qt::PlainText);
  laid.setPerformanceHint(QStaticText::AggressiveCaching);
  laid.prepare(QTransform(), font_);
  return laidOut_.emplace(std::string(text), std::move(laid)).first->second;
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  if (!painter_)
    return;
  const QStaticText &laid = LaidOut(text);
  if (!brushClear_)
    painter_->fillRect(QRect(x, y, metrics_.horizontalAdvance(laid.text()), metrics_.height()),
                       brushColor_);
  painter_->setPen(fontColor_);
  painter_->drawStaticText(x, y, laid);
}

namespace {

// The ratio of the device the painting lands on: a widget painted into another device (a
// grab, a high-density window's backing store) paints through that device's engine.
qreal PixelRatioOf(const QPainter &painter) {
  const QPaintEngine *engine = painter.paintEngine();
  if (engine && engine->paintDevice())
    return engine->paintDevice()->devicePixelRatio();
  return painter.device() ? painter.device()->devicePixelRatio() : 1;
}

// A source rectangle of a bitmap, in the pixels of the picture drawn for it.
QRectF InPicture(const QRect &source, const QImage &picture) {
  const qreal ratio = picture.devicePixelRatio();
  return QRectF(source.x() * ratio, source.y() * ratio, source.width() * ratio,
                source.height() * ratio);
}

} // namespace

void TCanvas::Draw(int x, int y, const TBitmap &bitmap) {
  if (painter_)
    painter_->drawImage(QPoint(x, y), bitmap.ImageFor(PixelRatioOf(*painter_)));
}

void TCanvas::BrushCopy(const QRect &dest, const TBitmap &bitmap, const QRect &source,
                        const QColor &colour) {
  if (!painter_)
    return;
  // Under the now transparent pixels the brush shows; the others are opaque.
  painter_->fillRect(dest, brushColor_);
  const QImage &picture = bitmap.TransparentImage(colour, PixelRatioOf(*painter_));
  painter_->drawImage(QRectF(dest), picture, InPicture(source, picture));
}

QColor TCanvas::Pixel(int x, int y) const {
  if (!painter_ || !painter_->device() || painter_->device()->devType() != QInternal::Image)
    return QColor();
  const auto *image = static_cast<const QImage *>(painter_->device());
  const QPoint at = painter_->deviceTransform().map(QPoint(x, y));
  if (!image->valid(at))
    return QColor();
  return image->pixelColor(at);
}

} // namespace qm
