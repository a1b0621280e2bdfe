// The palette images, read back byte by byte from the resources compiled into the library.
#include "platform/bitmap.h"

#include <QColor>
#include <QFile>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace qm {
namespace {

std::uint32_t Little(const QByteArray &bytes, int offset, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | std::uint8_t(bytes[offset + i]);
  return value;
}

QByteArray Resource(const std::string &name) {
  QFile file(QStringLiteral(":/qm/") + QString::fromStdString(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QColor Blue(0, 0, 255), Yellow(255, 255, 0), White(255, 255, 255);

// The colours met in a band of rows.
std::set<QRgb> ColoursIn(const TBitmap &bitmap, int firstRow, int lastRow) {
  std::set<QRgb> colours;
  for (int y = firstRow; y <= lastRow; ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      colours.insert(bitmap.Pixel(x, y).rgb());
  return colours;
}

struct PaletteImage {
  const char *name;
  QColor picture; // the main colour of the folder or the pages under the letters
};

class Palette : public testing::TestWithParam<PaletteImage> {};

TEST_P(Palette, IsAnUncompressedSixteenColourBitmapOf24By24WithItsOwnColourTable) {
  const QByteArray bmp = Resource(GetParam().name);
  ASSERT_GE(bmp.size(), 14 + 40 + 16 * 4);
  EXPECT_EQ(bmp.left(2), "BM");
  EXPECT_EQ(Little(bmp, 2, 4), std::uint32_t(bmp.size()));
  EXPECT_EQ(Little(bmp, 14, 4), 40u);                // a device-independent bitmap header
  EXPECT_EQ(Little(bmp, 18, 4), 24u);                // width
  EXPECT_EQ(Little(bmp, 22, 4), 24u);                // height, rows bottom-up
  EXPECT_EQ(Little(bmp, 26, 2), 1u);                 // planes
  EXPECT_EQ(Little(bmp, 28, 2), 4u);                 // bits per pixel
  EXPECT_EQ(Little(bmp, 30, 4), 0u);                 // uncompressed
  EXPECT_EQ(Little(bmp, 46, 4), 16u);                // colours in the table
  EXPECT_EQ(Little(bmp, 10, 4), 14u + 40u + 16 * 4); // pixels right after the table
  EXPECT_EQ(bmp.size(), 14 + 40 + 16 * 4 + 24 * 12); // 12 bytes a row, already 4-aligned
}

TEST_P(Palette, ShowsYellowLettersOverItsPictureOnBlue) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(GetParam().name);
  ASSERT_EQ(bitmap.Width(), 24);
  ASSERT_EQ(bitmap.Height(), 24);
  EXPECT_EQ(bitmap.Pixel(0, 0), Blue);
  EXPECT_EQ(bitmap.Pixel(23, 23), Blue);
  EXPECT_EQ(ColoursIn(bitmap, 0, 6), (std::set<QRgb>{Blue.rgb(), Yellow.rgb()}));
  EXPECT_TRUE(ColoursIn(bitmap, 7, 23).count(GetParam().picture.rgb()));
}

INSTANTIATE_TEST_SUITE_P(Images, Palette,
                         testing::Values(PaletteImage{"TINETDIRBX", Yellow},
                                         PaletteImage{"TINETFILEBX", White},
                                         PaletteImage{"TLCLFILEBX", White}),
                         [](const auto &info) { return std::string(info.param.name); });

// Letter rows of an image, to tell NET from Loc.
QImage Letters(const char *name) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(name);
  return bitmap.Image().copy(0, 0, 24, 7);
}

TEST(PaletteLetters, TheTwoServerBoxesShareTheirLettersAndTheLocalBoxHasOthers) {
  EXPECT_EQ(Letters("TINETDIRBX"), Letters("TINETFILEBX"));
  EXPECT_NE(Letters("TINETFILEBX"), Letters("TLCLFILEBX"));
}

TEST(PalettePictures, TheDirectoryBoxHasTheFolderAndTheFileBoxesShareThePages) {
  TBitmap folder, pages, localPages;
  folder.LoadFromResourceName("TINETDIRBX");
  pages.LoadFromResourceName("TINETFILEBX");
  localPages.LoadFromResourceName("TLCLFILEBX");
  EXPECT_NE(folder.Image().copy(0, 7, 24, 17), pages.Image().copy(0, 7, 24, 17));
  EXPECT_EQ(pages.Image().copy(0, 7, 24, 17), localPages.Image().copy(0, 7, 24, 17));
}

} // namespace
} // namespace qm
