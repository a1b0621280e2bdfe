#pragma once

#include <QRect>
#include <memory>
#include <string>

namespace qm {

class TBitmap;
class TCanvas;

// A glyph of the library's resources (see TBitmap::LoadFromResourceName).
std::unique_ptr<TBitmap> LoadGlyph(const char *resourceName);

// Draws one line of a list box that shows glyphs: fills the line, puts the glyph `indent`
// pixels in, centred in the line's height, with the colour of its bottom-left pixel left
// transparent, and writes the text a small gap behind it (or `indent` pixels in, without one).
void DrawGlyphLine(TCanvas &canvas, const QRect &rect, int indent, const TBitmap *glyph,
                   const std::string &text);

} // namespace qm
