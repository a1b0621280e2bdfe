#pragma once

#include <QColor>
#include <QFont>
#include <string>

class QPainter;

namespace qm {

class TBitmap;

// A drawing surface: a brush colour, a font with its colour, and the operations the controls
// draw with. Made over a QPainter while a control paints, or over a font alone to measure text.
class TCanvas {
public:
  explicit TCanvas(QFont font = QFont());
  explicit TCanvas(QPainter *painter);

  QColor BrushColor() const { return brushColor_; }
  void SetBrushColor(const QColor &color) { brushColor_ = color; }
  const QFont &Font() const { return font_; }
  void SetFont(const QFont &font);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor &color) { fontColor_ = color; }

  // Width in pixels of a text (bytes decoded as UTF-8) in the current font.
  int TextWidth(const std::string &text) const;
  int TextHeight(const std::string &text) const;

  QPainter *Painter() const { return painter_; }

private:
  QPainter *painter_ = nullptr;
  QFont font_;
  QColor brushColor_ = Qt::white;
  QColor fontColor_ = Qt::black;
};

} // namespace qm
