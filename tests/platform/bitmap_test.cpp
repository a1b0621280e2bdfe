#include "platform/bitmap.h"

#include "platform/exception.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qm {
namespace {

// A 3 x 2 picture of 16 colours, as the glyphs are stored.
QImage SixteenColourPicture() {
  QImage image(3, 2, QImage::Format_Indexed8);
  image.setColorCount(16);
  for (int i = 0; i < 16; ++i)
    image.setColor(i, qRgb(i * 16, 255 - i * 16, i * 8));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      image.setPixel(x, y, uint(y * 3 + x));
  return image;
}

TEST(Bitmap, LoadsAFileAndReadsItsPixels) {
  QTemporaryDir dir;
  const QString path = dir.filePath("glyph.bmp");
  ASSERT_TRUE(SixteenColourPicture().save(path, "BMP"));
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.Empty());
  bitmap.LoadFromFile(path.toStdString());
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(bitmap.Pixel(0, 1), QColor(3 * 16, 255 - 3 * 16, 3 * 8)); // bottom left
  EXPECT_EQ(bitmap.Pixel(2, 0), QColor(2 * 16, 255 - 2 * 16, 2 * 8));
  EXPECT_FALSE(bitmap.Pixel(3, 0).isValid());
  EXPECT_FALSE(bitmap.Pixel(0, -1).isValid());
}

TEST(Bitmap, PixelsFromAnImageAreOpaque) {
  QImage image(1, 1, QImage::Format_ARGB32);
  image.setPixel(0, 0, qRgba(10, 20, 30, 0));
  TBitmap bitmap;
  bitmap.LoadFromImage(image);
  EXPECT_EQ(bitmap.Pixel(0, 0), QColor(10, 20, 30));
}

TEST(Bitmap, FailedLoadsRaiseAndKeepThePicture) {
  TBitmap bitmap;
  bitmap.LoadFromImage(SixteenColourPicture());
  try {
    bitmap.LoadFromResourceName("NOSUCHGLYPH");
    FAIL() << "no exception";
  } catch (const Exception &error) {
    EXPECT_STREQ(error.what(), "Resource NOSUCHGLYPH not found");
  }
  EXPECT_THROW(bitmap.LoadFromFile("/nonexistent/glyph.bmp"), Exception);
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Pixel(0, 1), QColor(3 * 16, 255 - 3 * 16, 3 * 8));
}

} // namespace
} // namespace qm
