#pragma once

#include "platform/bitmap.h"
#include "platform/listbox.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <string>
#include <vector>

namespace qm::test {

// The texts of a list box's lines, top to bottom.
inline std::vector<std::string> Lines(const TCustomListBox &box) {
  std::vector<std::string> lines;
  for (int i = 0; i < box.Count(); ++i)
    lines.push_back(box.Strings(i));
  return lines;
}

// Column of the first pixel of each line that is not the line's background: where its glyph
// begins to show.
inline std::vector<int> GlyphColumns(TCustomListBox &box) {
  const QImage shot = box.viewport()->grab().toImage();
  std::vector<int> columns;
  for (int row = 0; row < box.Count(); ++row) {
    int first = shot.width();
    for (int y = row * box.ItemHeight(); y < (row + 1) * box.ItemHeight(); ++y) {
      const QRgb background = shot.pixel(0, y);
      for (int x = 0; x < first; ++x)
        if (shot.pixel(x, y) != background)
          first = x;
    }
    columns.push_back(first);
  }
  return columns;
}

// The first column of a glyph that holds a pixel other than its transparent colour.
inline int FirstOpaqueColumn(const TBitmap &glyph) {
  const QColor transparent = glyph.Pixel(0, glyph.Height() - 1);
  for (int x = 0; x < glyph.Width(); ++x)
    for (int y = 0; y < glyph.Height(); ++y)
      if (glyph.Pixel(x, y) != transparent)
        return x;
  return glyph.Width();
}

// A double-click on a line, as the mouse makes it (its press selects the line first).
inline void DoubleClickLine(TCustomListBox &box, int row) {
  const QPoint at(10, row * box.ItemHeight() + box.ItemHeight() / 2);
  QMouseEvent click(QEvent::MouseButtonDblClick, at, box.viewport()->mapToGlobal(at),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(box.viewport(), &click);
}

} // namespace qm::test
