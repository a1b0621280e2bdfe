// The file box writes its texts on the line it filled, without a background of their own; the
// picture is, pixel for pixel, the one of texts written each on its own background, drawn here
// the plain way as the reference.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "fileboxfixture.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace qm {
namespace {

class FileBoxRepaintTest : public test::BoxFixture, public testing::Test {
protected:
  void SetUp() override {
    server.SetListing(
        "drwxr-xr-x    2 ftp      ftp          4096 Mar 01 12:00 pub\r\n"
        "-rw-r--r--    1 ftp      ftp    2147483648 Jan 15  1998 AVATAR office.iso\r\n"
        "-rw-r--r--    1 ftp      ftp           512 Jul 04  2021 caf\xc3\xa9 To Wa.txt\r\n"
        "-rw-r--r--    1 root     wheel          12 Dec 24  2022 fifty-fifty.c\r\n");
    box->SetHost(server.host());
    files->resize(900, 200);
    files->show();
    ASSERT_TRUE(LoggedIn());
  }

  // Each row as the plain way draws it: the line filled, then each field written on a
  // rectangle of its own of the line's colour, where the box's columns put it.
  QImage Reference() {
    QImage picture(files->viewport()->size(), QImage::Format_RGB32);
    const QPalette &colours = files->palette();
    picture.fill(colours.color(QPalette::Base));
    TCanvas canvas(&picture);
    canvas.SetFont(files->Font());
    for (int row = 0; row < files->Count(); ++row) {
      const bool selected = files->Selected(row);
      canvas.SetBrushColor(colours.color(selected ? QPalette::Highlight : QPalette::Base));
      canvas.SetFontColor(colours.color(selected ? QPalette::HighlightedText : QPalette::Text));
      const QRect rect = files->ItemRect(row);
      canvas.FillRect(rect);
      if (!files->FileDetails()) {
        canvas.TextOut(rect.x() + files->Tab(1), rect.y(), files->Strings(row));
        continue;
      }
      const std::vector<std::string> fields = test::Fields(files->Strings(row));
      for (std::size_t k = 0; k < fields.size(); ++k) {
        int x = rect.x() + files->ColumnLeft(int(k) + 1);
        std::string text = fields[k];
        if (k == 1) {
          text = ReadableSize(text);
          x = rect.x() + files->ColumnLeft(3) - 10 - canvas.TextWidth(text);
        }
        canvas.TextOut(x, rect.y(), text);
      }
    }
    return picture;
  }

  test::ScriptedFtpServer server;
};

TEST_F(FileBoxRepaintTest, TextsOnTheFilledLineLookAsOnBackgroundsOfTheirOwn) {
  for (const bool details : {false, true}) {
    SCOPED_TRACE(details ? "details" : "names");
    files->SetLongFormFiles(details);
    files->SetItemIndex(1); // one line highlighted
    files->clearFocus();    // without the focus frame, which is the list box's own
    const QImage drawn = files->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage reference = Reference();
    ASSERT_EQ(drawn.size(), reference.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
      for (int x = 0; x < drawn.width(); ++x)
        differing += drawn.pixel(x, y) != reference.pixel(x, y);
    EXPECT_EQ(differing, 0);
    if (differing) {
      drawn.save(QString("filebox_repaint_%1_drawn.png").arg(details));
      reference.save(QString("filebox_repaint_%1_reference.png").arg(details));
    }
  }
}

} // namespace
} // namespace qm
