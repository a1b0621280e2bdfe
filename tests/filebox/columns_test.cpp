// The detail columns of a box narrower than its longest names, as a user sees them in its
// pictures: every column in view, cut names with an ellipsis, a horizontal scroll bar when the
// columns cannot fit, and sizes aligned at the right of their column.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QScrollBar>
#include <QWheelEvent>

namespace qm {
namespace {

using test::Fields;
using test::InkColumns;

const std::string kLongName = std::string(240, 'n') + ".bin";  // 244 characters
const std::string kMiddleName = std::string(75, 'm') + ".txt"; // 79 characters

class FileBoxColumnsTest : public test::FileBoxOnServer {
protected:
  void SetUp() override {
    StartWith({"pub"}, {"a.txt", kMiddleName, kLongName});
    server->WriteFile("big.bin", std::string(123456, 'x'));
    ASSERT_TRUE(Published([&] { box->Update(); }));
    files->SetLongFormFiles(true);
  }

  int RowOf(const std::string &name) {
    for (int row = 0; row < files->Count(); ++row)
      if (files->ExtractShortFileName(files->Strings(row)) == name)
        return row;
    return -1;
  }
  // The last inked column of a row within [from, to); -1 without ink.
  int LastInk(int row, int from, int to) {
    const std::vector<bool> ink = InkColumns(files->viewport()->grab().toImage(),
                                             row * files->ItemHeight(), files->ItemHeight());
    for (int x = std::min(to, int(ink.size())) - 1; x >= std::max(from, 0); --x)
      if (ink[std::size_t(x)])
        return x;
    return -1;
  }
  int Columns() const { return int(Fields(files->Strings(0)).size()); }
};

TEST_P(FileBoxColumnsTest, ALongNameIsCutWithAnEllipsisAndEveryColumnStaysInView) {
  files->resize(616, 300);
  const int width = files->viewport()->width();
  // The end of the last column lies within the box: nothing to scroll to.
  EXPECT_LE(files->ColumnLeft(Columns() + 1), width);
  EXPECT_EQ(files->horizontalScrollBar()->maximum(), 0);
  for (const std::string &name : {kLongName, kMiddleName, std::string("a.txt")}) {
    SCOPED_TRACE(name.substr(0, 8));
    const int row = RowOf(name);
    ASSERT_NE(row, -1);
    // The date column of every row shows, and the name ends before the size column.
    EXPECT_NE(LastInk(row, files->ColumnLeft(3), files->ColumnLeft(4)), -1);
    EXPECT_LT(LastInk(row, files->ColumnLeft(1), files->ColumnLeft(2)), files->ColumnLeft(2) - 2);
  }
  // The cut name as it is drawn: its beginning, then the ellipsis.
  const int nameWidth = files->ColumnLeft(2) - files->ColumnLeft(1);
  const QString cut =
      QFontMetrics(files->Font())
          .elidedText(QString::fromStdString(kLongName), Qt::ElideRight, nameWidth - 10);
  ASSERT_TRUE(cut.endsWith(QChar(0x2026)));
  const test::DrawnAndAlone shown =
      test::TextAt(*files, RowOf(kLongName), files->ColumnLeft(1), nameWidth, cut.toStdString());
  EXPECT_EQ(shown.drawn, shown.alone);
  test::KeepPicture(*files, "filebox_long_names_" + test::KindName({GetParam(), 0}));
}

TEST_P(FileBoxColumnsTest, ABoxTooNarrowForItsColumnsScrollsSideways) {
  files->resize(300, 300);
  QScrollBar *bar = files->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_EQ(bar->maximum(), files->ColumnLeft(Columns() + 1) - files->viewport()->width());
  const int row = RowOf("a.txt");
  const int lastLeft = files->ColumnLeft(Columns());
  ASSERT_GT(lastLeft, files->viewport()->width());
  // The wheel turned sideways, as far as it goes.
  for (int turn = 0; turn < 100 && bar->value() < bar->maximum(); ++turn) {
    const QPoint at(10, 10);
    QWheelEvent wheel(at, files->viewport()->mapToGlobal(at), QPoint(), QPoint(-120, 0),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(files->viewport(), &wheel);
  }
  ASSERT_EQ(bar->value(), bar->maximum());
  // The last column now shows where it lies less the distance scrolled.
  EXPECT_NE(LastInk(row, lastLeft - bar->value(), files->viewport()->width()), -1);
}

TEST_P(FileBoxColumnsTest, SizesEndAtTheRightOfTheirColumn) {
  files->resize(900, 300);
  std::vector<int> ends;
  for (const char *name : {"a.txt", "big.bin", "/pub"}) {
    const int row = RowOf(name);
    ASSERT_NE(row, -1) << name;
    ends.push_back(LastInk(row, files->ColumnLeft(2), files->ColumnLeft(3)));
  }
  // "1", "123456" and the directory's size end within a digit's side bearings of each other.
  for (const int end : ends) {
    EXPECT_NEAR(end, ends[1], 2);
    EXPECT_GT(end, files->ColumnLeft(3) - 10 - 4);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryServer, FileBoxColumnsTest, test::EveryServer(), test::KindName);

} // namespace
} // namespace qm
