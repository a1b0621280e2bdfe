#include "platform/canvas.h"

#include <QFontMetrics>
#include <QPainter>

namespace qm {

TCanvas::TCanvas(QFont font) : font_(std::move(font)) {}

TCanvas::TCanvas(QPainter *painter) : painter_(painter), font_(painter->font()) {}

void TCanvas::SetFont(const QFont &font) {
  font_ = font;
  if (painter_)
    painter_->setFont(font);
}

int TCanvas::TextWidth(const std::string &text) const {
  return QFontMetrics(font_).horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

int TCanvas::TextHeight(const std::string &) const { return QFontMetrics(font_).height(); }

} // namespace qm
