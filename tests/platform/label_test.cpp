#include "platform/label.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Label, CaptionIsShownAsPlainText) {
  TLabel label;
  const std::string caption = "/pub/<b>bold</b> & \xff";
  label.SetCaption(caption);
  EXPECT_EQ(label.Caption(), caption);
  EXPECT_EQ(label.textFormat(), Qt::PlainText);
  EXPECT_EQ(label.text(), QString::fromUtf8("/pub/<b>bold</b> & \xef\xbf\xbd"));
}

TEST(Label, AutoSizeFollowsTextAndFont) {
  TLabel label;
  EXPECT_TRUE(label.AutoSize());
  label.SetCaption("short");
  const int shortWidth = label.Width();
  label.SetCaption("a much longer caption than before");
  EXPECT_GT(label.Width(), shortWidth);
  EXPECT_GE(label.Width(), label.Canvas()->TextWidth(label.Caption()));

  QFont big = label.Font();
  big.setPointSize(big.pointSize() * 2);
  const int before = label.Width();
  label.SetFont(big);
  EXPECT_GT(label.Width(), before);

  label.SetAutoSize(false);
  label.SetWidth(50);
  label.SetCaption("another caption, longer than fifty pixels surely");
  EXPECT_EQ(label.Width(), 50);
}

TEST(Label, CanvasMeasuresWithTheLabelsFont) {
  TLabel label;
  QFont font = label.Font();
  font.setPixelSize(31);
  label.SetFont(font);
  EXPECT_EQ(label.Canvas()->TextWidth("/pub/linux"),
            QFontMetrics(label.font()).horizontalAdvance("/pub/linux"));
  EXPECT_EQ(label.Canvas()->Font().pixelSize(), 31);
}

} // namespace
} // namespace qm
