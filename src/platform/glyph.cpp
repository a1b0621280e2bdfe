#include "platform/glyph.h"

#include "platform/bitmap.h"
#include "platform/canvas.h"

namespace qm {

std::unique_ptr<TBitmap> LoadGlyph(const char *resourceName) {
  auto glyph = std::make_unique<TBitmap>();
  glyph->LoadFromResourceName(resourceName);
  return glyph;
}

void DrawGlyphLine(TCanvas &canvas, const QRect &rect, int indent, const TBitmap *glyph,
                   const std::string &text) {
  constexpr int kTextGap = 4;
  canvas.FillRect(rect);
  int textLeft = rect.x() + indent;
  if (glyph) {
    const int width = glyph->Width();
    const int height = glyph->Height();
    const QColor transparent = glyph->Pixel(0, height - 1);
    const int top = rect.y() + (rect.height() - height) / 2;
    canvas.BrushCopy(QRect(textLeft, top, width, height), *glyph, QRect(0, 0, width, height),
                     transparent);
    textLeft += width + kTextGap;
  }
  canvas.TextOut(textLeft, rect.y(), text);
}

} // namespace qm
