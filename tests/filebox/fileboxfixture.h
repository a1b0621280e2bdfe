#pragma once

#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "fixtures/scriptedserver.h"
#include "platform/canvas.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

// A click on a line of a list box, pressed and released as the mouse makes it.
inline void ClickLine(TCustomListBox &box, int row,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  const QPoint at(10, row * box.ItemHeight() + box.ItemHeight() / 2);
  for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, at, box.viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
    QApplication::sendEvent(box.viewport(), &event);
  }
}

// One key press on a widget, typing text (empty for keys that type nothing).
inline void PressKey(QWidget *target, int key, const QString &text = QString(),
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

// Types a text of printable ASCII characters, one key press each.
inline void TypeText(QWidget *target, const std::string &text) {
  for (const char c : text)
    PressKey(target, c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c, QString(QChar(c)));
}

// The fields of a line as the box cuts them when it draws.
inline std::vector<std::string> Fields(const std::string &line) {
  std::vector<std::string> fields(1);
  for (const char c : line)
    if (c == '\t')
      fields.emplace_back();
    else
      fields.back() += c;
  return fields;
}

// Columns of a picture that hold a pixel clearly unlike the background within the rows; the
// faintest edge of a glyph's smoothing does not count, as surfaces smooth it differently.
inline std::vector<bool> InkColumns(const QImage &shot, int top, int height) {
  constexpr int kClearly = 96;
  std::vector<bool> ink(std::size_t(shot.width()), false);
  for (int y = top; y < top + height; ++y) {
    const QColor background = shot.pixelColor(0, y); // glyphs and text begin further in
    for (int x = 0; x < shot.width(); ++x) {
      const QColor pixel = shot.pixelColor(x, y);
      if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
              std::abs(pixel.blue() - background.blue()) >
          kClearly)
        ink[std::size_t(x)] = true;
    }
  }
  return ink;
}

// Where a text's first ink lies when it is written at x 0 in the font, on the same kind of
// surface as a box's (a plain list box writes its item 2 pixels in); nothing for blanks only.
// It can be negative: a capital J, among others, reaches left of where its text starts.
inline std::optional<int> InkOffset(const QFont &font, const std::string &text) {
  constexpr int kPlainIndent = 2;
  TCustomListBox plain;
  const TCanvas measure(font);
  plain.setFont(font);
  plain.SetItemHeight(measure.TextHeight(text) + 1);
  plain.resize(measure.TextWidth(text) + 40, 2 * plain.ItemHeight());
  plain.Add(text);
  const QImage shot = plain.viewport()->grab().toImage();
  const std::vector<bool> ink = InkColumns(shot, 0, plain.ItemHeight());
  for (std::size_t x = 0; x < ink.size(); ++x)
    if (ink[x])
      return int(x) - kPlainIndent;
  return std::nullopt;
}

// Where the ink of a text written at x lies: x moved by the text's own offset; nothing for a
// text without ink.
inline std::optional<int> InkAt(int x, const std::optional<int> &offset) {
  if (!offset)
    return std::nullopt;
  return x + *offset;
}

// The first inked column of a row of the box at or after each of the given starts, up to the
// next one; nothing where the stretch holds no ink.
inline std::vector<std::optional<int>> InkStartsAfter(TCustomListBox &box, int row,
                                                      const std::vector<int> &starts) {
  const QImage shot = box.viewport()->grab().toImage();
  const std::vector<bool> ink = InkColumns(shot, row * box.ItemHeight(), box.ItemHeight());
  std::vector<std::optional<int>> found;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    const int end = k + 1 < starts.size() ? starts[k + 1] : shot.width();
    std::optional<int> first;
    for (int x = std::max(0, starts[k]); x < end && !first; ++x)
      if (ink[std::size_t(x)])
        first = x;
    found.push_back(first);
  }
  return found;
}

// Each field's first ink in a drawn row of a file box lies where the box's columns put it:
// every field, an empty one too, at a column of its own.
inline void ExpectFieldsAtTheirColumns(TINetFileBx &box, int row) {
  const std::vector<std::string> fields = Fields(box.Strings(row));
  std::vector<int> searchStarts;
  std::vector<std::optional<int>> expected;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    std::string field = fields[k];
    int x = box.ColumnLeft(int(k) + 1);
    if (k == 1) {
      // The size, as it reads, ends at the column's right, before the gap.
      field = ReadableSize(field);
      x = box.ColumnLeft(3) - 10 - TCanvas(box.Font()).TextWidth(field);
    }
    const std::optional<int> offset = InkOffset(box.Font(), field);
    // Ink that reaches left of its column is still the field's own.
    searchStarts.push_back(box.ColumnLeft(int(k) + 1) + std::min(0, offset.value_or(0)));
    expected.push_back(InkAt(x, offset));
  }
  EXPECT_EQ(InkStartsAfter(box, row, searchStarts), expected) << box.Strings(row);
}

// What a row of the box shows from x on, as wide as given, against the text written there
// alone in the box's font and colours (nothing selected): an equal pair shows the text.
struct DrawnAndAlone {
  QImage drawn, alone;
};
inline DrawnAndAlone TextAt(TCustomListBox &box, int row, int x, int width,
                            const std::string &text) {
  box.SetItemIndex(-1);
  DrawnAndAlone pictures;
  pictures.drawn = box.viewport()->grab().toImage().copy(
      QRect(x, row * box.ItemHeight(), width, box.ItemHeight()));
  pictures.alone = QImage(pictures.drawn.size(), pictures.drawn.format());
  pictures.alone.fill(box.palette().color(QPalette::Base));
  TCanvas canvas(&pictures.alone);
  canvas.SetFont(box.Font());
  canvas.SetBrushColor(box.palette().color(QPalette::Base));
  canvas.SetFontColor(box.palette().color(QPalette::Text));
  canvas.TextOut(0, 0, text);
  return pictures;
}

// Keeps a picture of the box in the test's working directory (the build tree).
inline void KeepPicture(TCustomListBox &box, const std::string &name) {
  box.viewport()->grab().save(QString::fromStdString(name + ".png"));
}

} // namespace qm::test
