#include "platform/canvas.h"

#include "platform/bitmap.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace qm {
namespace {

const QColor kPaper(250, 250, 250);
const QColor kBrush(0, 0, 200);

QImage Paper(int width = 40, int height = 30) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(kPaper);
  return image;
}

// A 4 x 3 glyph: a frame of the background colour (its bottom-left pixel) around two pixels.
std::unique_ptr<TBitmap> Glyph() {
  const QColor background(0, 0, 255);
  QImage image(4, 3, QImage::Format_RGB32);
  image.fill(background);
  image.setPixelColor(1, 1, Qt::red);
  image.setPixelColor(2, 1, Qt::yellow);
  auto glyph = std::make_unique<TBitmap>();
  glyph->LoadFromImage(image);
  return glyph;
}

TEST(Canvas, FillRectCoversExactlyTheRectangle) {
  QImage image = Paper();
  {
    TCanvas canvas(&image);
    canvas.SetBrushColor(kBrush);
    canvas.FillRect(QRect(2, 3, 4, 5));
    EXPECT_EQ(canvas.Pixel(5, 7), kBrush); // read back while drawing
  }
  EXPECT_EQ(image.pixelColor(2, 3), kBrush);
  EXPECT_EQ(image.pixelColor(5, 7), kBrush);
  EXPECT_EQ(image.pixelColor(6, 7), kPaper);
  EXPECT_EQ(image.pixelColor(5, 8), kPaper);
}

// Qt's raster engine blends fills taller than 96 lines on its thread pool. Every line must be
// blended, and under the thread sanitizer the pool's work must report nothing.
TEST(Canvas, ATallTranslucentFillBlendsEveryLine) {
  constexpr int height = 900;
  QImage image = Paper(40, height);
  for (int round = 0; round < 20; ++round) {
    TCanvas canvas(&image);
    canvas.SetBrushColor(QColor(0, 0, 200, 128));
    canvas.FillRect(image.rect());
  }
  const QColor blended = image.pixelColor(0, 0);
  EXPECT_LT(blended.red(), 5); // twenty half-strength coats leave almost only the brush
  for (int y = 0; y < height; ++y)
    ASSERT_EQ(image.pixelColor(39, y), blended) << y;
}

TEST(Canvas, TextOutWritesInTheFontColourOnTheBrush) {
  QImage image = Paper(80, 40);
  TCanvas canvas(&image);
  QFont font = canvas.Font();
  font.setPixelSize(20);
  font.setStyleStrategy(QFont::NoAntialias);
  canvas.SetFont(font);
  canvas.SetBrushColor(kBrush);
  canvas.SetFontColor(Qt::white);
  canvas.TextOut(5, 4, "WM");
  const QRect cell(5, 4, canvas.TextWidth("WM"), canvas.TextHeight("WM"));
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor pixel = canvas.Pixel(x, y);
      if (!cell.contains(x, y))
        ASSERT_EQ(pixel, kPaper) << x << "," << y;
      else if (pixel == QColor(Qt::white))
        ++ink;
      else
        ASSERT_EQ(pixel, kBrush) << x << "," << y;
    }
  EXPECT_GT(ink, 20);
}

TEST(Canvas, MeasuresUtf8AndShowsInvalidBytesAsReplacement) {
  TCanvas canvas; // a font only
  EXPECT_EQ(canvas.TextWidth(""), 0);
  EXPECT_LT(canvas.TextWidth("a"), canvas.TextWidth("aa"));
  EXPECT_EQ(canvas.TextWidth("\xc3\xa9"), canvas.TextWidth("\xc3\xa9"));
  EXPECT_EQ(canvas.TextWidth("a\xff"), canvas.TextWidth("a\xef\xbf\xbd"));
  EXPECT_EQ(canvas.TextHeight("x"), QFontMetrics(canvas.Font()).height());
  canvas.FillRect(QRect(0, 0, 5, 5)); // nothing to draw on: no effect
  EXPECT_FALSE(canvas.Pixel(0, 0).isValid());
}

TEST(Canvas, DrawCopiesTheBitmap) {
  QImage image = Paper();
  const auto glyphBitmap = Glyph();
  const TBitmap &glyph = *glyphBitmap;
  {
    TCanvas canvas(&image);
    canvas.Draw(10, 20, glyph);
  }
  EXPECT_EQ(image.pixelColor(10, 22), QColor(0, 0, 255));
  EXPECT_EQ(image.pixelColor(11, 21), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(14, 21), kPaper);
}

TEST(Canvas, BrushCopyPaintsTheTransparentColourWithTheBrush) {
  QImage image = Paper();
  const auto glyphBitmap = Glyph();
  const TBitmap &glyph = *glyphBitmap;
  const QColor transparent = glyph.Pixel(0, glyph.Height() - 1);
  {
    TCanvas canvas(&image);
    canvas.SetBrushColor(kBrush);
    canvas.BrushCopy(QRect(3, 4, 4, 3), glyph, QRect(0, 0, 4, 3), transparent);
    // Scaled twice over, from the two inner pixels only.
    canvas.BrushCopy(QRect(20, 10, 4, 2), glyph, QRect(1, 1, 2, 1), transparent);
    // Another colour: the glyph's red stands for the brush now.
    canvas.BrushCopy(QRect(30, 20, 4, 3), glyph, QRect(0, 0, 4, 3), Qt::red);
  }
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool inner = y == 1 && (x == 1 || x == 2);
      EXPECT_EQ(image.pixelColor(3 + x, 4 + y), inner ? glyph.Pixel(x, y) : kBrush) << x << y;
    }
  EXPECT_EQ(image.pixelColor(7, 5), kPaper);
  EXPECT_EQ(image.pixelColor(20, 10), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(21, 11), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(22, 10), QColor(Qt::yellow));
  EXPECT_EQ(image.pixelColor(31, 21), kBrush);
  EXPECT_EQ(image.pixelColor(30, 20), QColor(0, 0, 255));
}

TEST(Canvas, OverAPainterReadsPixelsThroughItsTransform) {
  QImage image = Paper();
  QPainter painter(&image);
  painter.translate(10, 5);
  TCanvas canvas(&painter);
  canvas.SetBrushColor(kBrush);
  canvas.FillRect(QRect(0, 0, 1, 1));
  EXPECT_EQ(canvas.Pixel(0, 0), kBrush);
  EXPECT_EQ(image.pixelColor(10, 5), kBrush);
  EXPECT_FALSE(canvas.Pixel(35, 0).isValid()); // beyond the image
}

} // namespace
} // namespace qm
