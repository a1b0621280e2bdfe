// What the file box draws: placeholders, glyphs and the item height, fields cut at tabs and
// placed at their columns, NT lines, and draw requests past the end.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/strings.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <initializer_list>

namespace qm {
namespace {

using test::ExpectFieldsAtTheirColumns;
using test::InkAt;
using test::InkOffset;
using test::InkStartsAfter;
using test::Lines;

TEST(FileBoxDrawingTest, WithoutADirectoryBoxThePlaceholderStandsAtTheLeftEdge) {
  TINetFileBx files;
  files.resize(300, 100);
  files.show();
  EXPECT_EQ(Lines(files), std::vector<std::string>{"No FTP Directory List Connection"});
  EXPECT_EQ(files.Objects(0), nullptr);
  EXPECT_EQ(files.Tab(1), 0);
  EXPECT_EQ(InkStartsAfter(files, 0, {0})[0], InkAt(0, InkOffset(files.Font(), files.Strings(0))));
  EXPECT_EQ(files.ItemHeight(), GetFontHeight(files.Font()) + 1);
}

// Exposes the drawing of one item, as the platform calls it.
class DrawingFileBox : public TINetFileBx {
public:
  using TINetFileBx::DrawItem;
};

TEST(FileBoxDrawingTest, ADrawRequestPastTheLastItemDrawsNothing) {
  DrawingFileBox files;
  QImage picture(200, 40, QImage::Format_RGB32);
  picture.fill(Qt::red);
  const QImage untouched = picture;
  QPainter painter(&picture);
  files.Canvas()->SetPainter(&painter);
  files.DrawItem(files.Count(), QRect(0, 0, 200, 20), 0);
  painter.end();
  files.Canvas()->SetPainter(nullptr);
  EXPECT_EQ(picture, untouched);
}

// A directory box on the scripted server, whose listing the case gives; lines no server lists
// are put into the worker's list as a host could sort it, while the worker sleeps.
class FileBoxLinesTest : public test::BoxFixture, public testing::Test {
protected:
  void LogIn(const std::string &listing) {
    server.SetListing(listing);
    box->SetHost(server.host());
    files->resize(1400, 300);
    files->show();
    ASSERT_TRUE(LoggedIn());
  }
  void ShowDetails(const std::vector<std::string> &lines) {
    TStringList &details = *box->ExtendedFileList();
    details.Clear();
    for (const std::string &line : lines)
      details.AddObject(line, box->UnknownBMP.get());
    files->SetLongFormFiles(true);
  }

  test::ScriptedFtpServer server;
};

const char kNtListing[] = "03-01-04  12:00PM       <DIR>          pub\r\n"
                          "03-01-04  12:00PM                 1234 readme.txt\r\n"
                          "11-30-21  09:15AM             12345678 a much longer name.bin\r\n";

TEST_F(FileBoxLinesTest, NtLinesShowThreeColumnsAndTheFifthEntryStaysZero) {
  LogIn(kNtListing);
  files->SetLongFormFiles(true);
  ASSERT_EQ(files->Count(), 3);
  EXPECT_EQ(files->ExtractShortFileName(files->Strings(0)), "/pub");
  EXPECT_EQ(files->Tab(5), 0);
  for (int row = 0; row < files->Count(); ++row) {
    EXPECT_EQ(test::Fields(files->Strings(row)).size(), 3u);
    ExpectFieldsAtTheirColumns(*files, row);
  }
  files->SetShowGlyphs(true);
  test::KeepPicture(*files, "filebox_nt_details");
}

TEST_F(FileBoxLinesTest, EveryFieldCutAtTabsTakesAColumnOfItsOwn) {
  LogIn(kNtListing);
  ShowDetails(
      {"first\tsecond\tthird\tfourth\tfifth\tsixth\tseventh", "double\t\tafter\tempty", "x\ty\tz"});
  const TCanvas canvas(files->Font());
  const auto widest = [&](std::initializer_list<const char *> texts) {
    int width = 0;
    for (const char *text : texts)
      width = std::max(width, canvas.TextWidth(text) + 10);
    return width;
  };
  EXPECT_EQ(files->Tab(2), widest({"first", "double", "x"}));
  EXPECT_EQ(files->Tab(3), widest({"second", "", "y"}));
  EXPECT_EQ(files->Tab(5), widest({"fourth", "empty"}));
  EXPECT_EQ(files->Tab(6), widest({"fifth"}));
  EXPECT_EQ(files->Tab(8), widest({"seventh"}));
  EXPECT_EQ(files->Tab(9), 0);
  for (int row = 0; row < files->Count(); ++row)
    ExpectFieldsAtTheirColumns(*files, row);
}

TEST_F(FileBoxLinesTest, TextBeyond255CharactersAfterATabIsNotDrawn) {
  LogIn(kNtListing);
  const std::string kept(253, 'i'); // behind "s" and its tab
  ShowDetails({"n\ts\t" + kept + "WWWW"});
  const TCanvas canvas(files->Font());
  const int keptEnd = files->ColumnLeft(3) + canvas.TextWidth(kept);
  EXPECT_EQ(InkStartsAfter(*files, 0, {keptEnd + 2})[0], std::nullopt);
  EXPECT_NE(InkStartsAfter(*files, 0, {keptEnd - 4})[0], std::nullopt);
}

TEST_F(FileBoxLinesTest, InDetailsModeALineWithoutATabHasAnEmptyName) {
  LogIn(kNtListing);
  ShowDetails({"no tab here.txt", "a.txt\tsize"});
  files->SetMask("*.txt");
  EXPECT_EQ(Lines(*files), std::vector<std::string>{"a.txt\tsize"});
  files->SetMask("*");
  EXPECT_EQ(files->Count(), 2);
  files->SetItemIndex(files->IndexOf("no tab here.txt"));
  EXPECT_EQ(files->GetFileName(), "");
}

TEST_F(FileBoxLinesTest, GlyphsRaiseTheItemHeightAndNameModeTextStaysAtTheGlyphColumn) {
  LogIn(kNtListing);
  QFont small = files->Font();
  small.setPixelSize(8);
  files->SetFont(small);
  const int textHeight = GetFontHeight(small) + 1;
  ASSERT_LT(textHeight, box->ClosedFolderBMP->Height() + 1);
  EXPECT_EQ(files->ItemHeight(), textHeight);
  const int row = files->IndexOf("readme.txt");
  const int textColumn = box->ClosedFolderBMP->Width() + 5;
  const std::optional<int> textInk = InkAt(textColumn, InkOffset(small, "readme.txt"));
  EXPECT_EQ(InkStartsAfter(*files, row, {textColumn})[0], textInk);
  EXPECT_EQ(InkStartsAfter(*files, row, {0})[0], textInk);

  files->SetShowGlyphs(true);
  EXPECT_EQ(files->ItemHeight(), box->ClosedFolderBMP->Height() + 1);
  EXPECT_EQ(test::GlyphColumns(*files)[std::size_t(row)],
            2 + test::FirstOpaqueColumn(*box->TextBMP));
  files->SetShowGlyphs(false);
  EXPECT_EQ(files->ItemHeight(), box->ClosedFolderBMP->Height() + 1); // until the next reread
  files->Update();
  EXPECT_EQ(files->ItemHeight(), textHeight);
}

TEST_F(FileBoxLinesTest, AtAScaleOfTwoGlyphsAreDrawnFromTheirTwiceAsLargePictures) {
  LogIn(kNtListing);
  files->SetShowGlyphs(true);
  const TBitmap &glyph = *box->TextBMP;
  ASSERT_EQ(glyph.Width(), 16); // the glyph itself keeps its size
  ASSERT_EQ(glyph.Height(), 15);
  QImage twice(":/qm/NETTXTFL@2x");
  ASSERT_EQ(twice.size(), QSize(32, 30));
  twice = twice.convertToFormat(QImage::Format_RGB32);
  // Drawn as a high-density screen draws the box: every logical pixel is two by two.
  QImage shot(files->viewport()->size() * 2, QImage::Format_RGB32);
  shot.setDevicePixelRatio(2);
  files->viewport()->render(&shot);
  const int row = files->IndexOf("readme.txt");
  const int top = row * files->ItemHeight() + (files->ItemHeight() - glyph.Height()) / 2;
  const QImage drawn = shot.copy(QRect(2 * 2, top * 2, 32, 30));
  const QRgb transparent = twice.pixel(0, twice.height() - 1);
  const QRgb base = files->palette().color(QPalette::Base).rgb();
  bool finerThanDoubled = false;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 32; ++x) {
      const QRgb want = twice.pixel(x, y) == transparent ? base : twice.pixel(x, y);
      ASSERT_EQ(drawn.pixel(x, y), want) << x << "," << y;
      finerThanDoubled = finerThanDoubled || twice.pixel(x, y) != twice.pixel(x & ~1, y & ~1);
    }
  EXPECT_TRUE(finerThanDoubled); // not the small picture's pixels doubled
}

TEST_F(FileBoxLinesTest, MaskAndModeSettersRereadAsTheyShould) {
  LogIn(kNtListing);
  files->AddObject("marker", nullptr);
  files->SetMask(files->Mask()); // the same text: no reread
  EXPECT_NE(files->IndexOf("marker"), -1);
  files->SetLongFormFiles(files->FileDetails()); // the same value: a reread all the same
  EXPECT_EQ(files->IndexOf("marker"), -1);
}

} // namespace
} // namespace qm
