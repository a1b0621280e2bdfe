// Column widths without measuring every text, against the canvas measuring every text.
#include "filebox/columnwidths.h"
#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qm {
namespace {

// Texts that kern, form ligatures, hold blanks, look like listing fields, or are not ASCII.
std::vector<std::string> Texts() {
  std::vector<std::string> texts = {"",
                                    " ",
                                    "AVAVA",
                                    "To. Wa, Ty'",
                                    "office affluent flag fifty",
                                    "fff",
                                    "-rw-r--r-- ",
                                    "       4096 ",
                                    "Mar 01 12:00",
                                    " ftp      ftp   ",
                                    "/pub",
                                    "README.txt",
                                    "caf\xc3\xa9.txt",
                                    "caf\xe9.txt",
                                    "\xe6\x97\xa5\xe6\x9c\xac.txt",
                                    "a\x01"
                                    "b"};
  std::mt19937 random(7);
  const std::string tricky = "AVToWaffiflLTYPyr.,-' 0123456789";
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = 1 + int(random() % 30);
    for (int k = 0; k < length; ++k)
      text += i % 2 ? char(0x20 + random() % 95) : tricky[random() % tricky.size()];
    texts.push_back(text);
  }
  return texts;
}

QFont FontOf(const char *family, int points, bool bold, bool italic) {
  QFont font(family, points);
  font.setBold(bold);
  font.setItalic(italic);
  return font;
}

TEST(ColumnWidthsTest, EveryTextIsAsWideAsTheCanvasMeasuresIt) {
  const std::vector<std::string> texts = Texts();
  for (const QFont &font :
       {QFont(), FontOf("DejaVu Sans", 7, false, false), FontOf("DejaVu Sans", 15, true, false),
        FontOf("DejaVu Serif", 11, false, true), FontOf("DejaVu Sans Mono", 10, false, false)}) {
    ColumnWidths widths;
    const TCanvas canvas(font);
    for (const std::string &text : texts)
      ASSERT_EQ(widths.Width(font, text), canvas.TextWidth(text))
          << font.toString().toStdString() << ": '" << text << "'";
  }
}

TEST(ColumnWidthsTest, AWidthAgainstTheWidestSoFarIsExactWhereverItCanBeWider) {
  const std::vector<std::string> texts = Texts();
  for (const QFont &font : {QFont(), FontOf("DejaVu Serif", 11, false, true)}) {
    ColumnWidths widths;
    const TCanvas canvas(font);
    for (const std::string &text : texts) {
      const int exact = canvas.TextWidth(text);
      for (const int least : {0, exact - 1, exact, exact + 1, exact + 40}) {
        const int width = widths.WidthIfWider(font, text, least);
        if (exact > least)
          ASSERT_EQ(width, exact) << "'" << text << "' against " << least;
        else
          ASSERT_LE(width, least) << "'" << text << "' against " << least;
      }
    }
  }
  // Names with ligatures far narrower than the widest are not measured whole.
  ColumnWidths widths;
  const QFont font;
  const int widest = widths.WidthIfWider(font, std::string(60, 'W'), 0);
  for (int i = 0; i < 1000; ++i)
    widths.WidthIfWider(font, "office" + std::to_string(i) + ".fit", widest);
  EXPECT_EQ(widths.Measurements(), 0);
  // Nor are those a few pixels narrower, where their ligatures lie apart.
  const TCanvas canvas(font);
  for (int i = 0; i < 1000; ++i) {
    const std::string name = "Makefile" + std::to_string(i) + ".fit";
    EXPECT_EQ(widths.WidthIfWider(font, name, canvas.TextWidth(name) + 2),
              canvas.TextWidth(name) + 2);
  }
  EXPECT_EQ(widths.Measurements(), 0);
}

TEST(ColumnWidthsTest, ListingFieldsAreMostlyNotMeasuredWhole) {
  ColumnWidths widths;
  const QFont font;
  int texts = 0;
  for (int i = 0; i < 2000; ++i)
    for (const std::string &field :
         {"name" + std::to_string(i * 7919) + ".txt", std::string("-rw-r--r-- "),
          std::to_string(i * 31) + " ", std::string("Mar 01 12:00")}) {
      widths.Width(font, field);
      ++texts;
    }
  EXPECT_EQ(widths.Measurements(), 0) << "of " << texts;
  // A font change starts again with the new font's advances.
  QFont larger = font;
  larger.setPointSize(font.pointSize() + 6);
  EXPECT_EQ(widths.Width(larger, "name1.txt"), TCanvas(larger).TextWidth("name1.txt"));
}

} // namespace
} // namespace qm
