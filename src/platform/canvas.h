#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStaticText>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class QImage;
class QPainter;

namespace qm {

class TBitmap;

// A drawing surface: a brush colour, a font with its colour, and the operations the controls
// draw with. Made over a QPainter while a control paints, over a QImage (which it then paints
// on itself), or over a font alone to measure text; drawing on the last kind does nothing.
// Texts are bytes decoded as UTF-8; invalid bytes show as replacement characters.
class TCanvas {
public:
  explicit TCanvas(QFont font = QFont());
  explicit TCanvas(QPainter *painter);
  explicit TCanvas(QImage *image);
  ~TCanvas();
  TCanvas(const TCanvas &) = delete;
  TCanvas &operator=(const TCanvas &) = delete;

  // A control's canvas draws with the control's painter while it paints, and measures only
  // in between (nullptr).
  void SetPainter(QPainter *painter);
  QPainter *Painter() const { return painter_; }

  QColor BrushColor() const { return brushColor_; }
  void SetBrushColor(const QColor &color) { brushColor_ = color; }
  // With a clear brush TextOut writes the text alone, on what is drawn already (a line filled
  // once), instead of on a rectangle of the brush's colour; FillRect still fills.
  bool BrushClear() const { return brushClear_; }
  void SetBrushClear(bool clear) { brushClear_ = clear; }
  const QFont &Font() const { return font_; }
  void SetFont(const QFont &font);
  QColor FontColor() const { return fontColor_; }
  void SetFontColor(const QColor &color) { fontColor_ = color; }

  // Width in pixels of a text in the current font.
  int TextWidth(const std::string &text) const;
  // Height of a line of text in the current font: ascent plus descent.
  int TextHeight(const std::string &text) const;

  void FillRect(const QRect &rect);
  // Writes the text with the top left of its line at (x, y), on the brush's colour (see
  // SetBrushClear).
  void TextOut(int x, int y, std::string_view text);
  void Draw(int x, int y, const TBitmap &bitmap);
  // Copies the source part of the bitmap onto the destination (scaled when the sizes differ),
  // painting the bitmap's pixels of the given colour with the brush: the transparent draw of
  // a glyph.
  void BrushCopy(const QRect &dest, const TBitmap &bitmap, const QRect &source,
                 const QColor &colour);

  // The colour of a drawn pixel; invalid outside the surface and for surfaces that cannot be
  // read back (anything but an image).
  QColor Pixel(int x, int y) const;

private:
  // Texts drawn lately, laid out once: a list box draws the same lines paint after paint, and
  // laying a text out costs more than drawing it. Bounded; the font's change empties it.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  const QStaticText &LaidOut(std::string_view text);

  std::unordered_map<std::string, QStaticText, TextHash, std::equal_to<>> laidOut_;
  std::unique_ptr<QPainter> ownPainter_;
  QPainter *painter_ = nullptr;
  QFont font_;
  QFontMetrics metrics_;
  QColor brushColor_ = Qt::white;
  bool brushClear_ = false;
  QColor fontColor_ = Qt::black;
};

} // namespace qm
