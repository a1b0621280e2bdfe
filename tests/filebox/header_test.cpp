// The details header as a user works it: sections over the columns, a click that sorts, a drag
// of a section's edge that resizes its column; sizes in binary units with the exact count as
// a tooltip, and the header following the box sideways.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/sizes.h"
#include "fileboxfixture.h"
#include "fixtures/shapeddates.h"
#include "support/pump.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <filesystem>
#include <set>

namespace qm {
namespace {

using test::Fields;

constexpr std::uintmax_t kTwoGiB = 2147483648u;

void MouseOn(QHeaderView &header, QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, header.viewport()->mapToGlobal(at), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(header.viewport(), &event);
}

void ClickSection(QHeaderView &header, int section) {
  const QPoint at(header.sectionViewportPosition(section) + header.sectionSize(section) / 2,
                  header.height() / 2);
  MouseOn(header, QEvent::MouseButtonPress, at, Qt::LeftButton);
  MouseOn(header, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Drags the right edge of a section by dx, in a few moves as a hand does.
void DragEdge(QHeaderView &header, int section, int dx) {
  const QPoint from(header.sectionViewportPosition(section) + header.sectionSize(section) - 1,
                    header.height() / 2);
  MouseOn(header, QEvent::MouseButtonPress, from, Qt::LeftButton);
  for (int step = 1; step <= 4; ++step)
    MouseOn(header, QEvent::MouseMove, from + QPoint(dx * step / 4, 0), Qt::LeftButton);
  MouseOn(header, QEvent::MouseButtonRelease, from + QPoint(dx, 0), Qt::NoButton);
}

class FileBoxHeaderTest : public test::FileBoxOnServer {
protected:
  void SetUp() override {
    StartWith({"pub", "zeta"}, {});
    const std::vector<std::pair<std::string, std::size_t>> files = {
        {"small.txt", 10}, {"mid.dat", 300}, {"big.bin", 5000}, {"new.txt", 7}};
    for (const auto &[name, size] : files)
      server->WriteFile(name, std::string(size, 'x'));
    server->WriteFile("huge.iso");
    std::filesystem::resize_file(server->root() + "/huge.iso", kTwoGiB); // sparse
    // Oldest to newest: small, mid, big, new, huge (two months back, shown with a time).
    server->GiveShapedDates({"small.txt", "mid.dat", "big.bin", "new.txt", "huge.iso"});
    ASSERT_TRUE(Published([&] { box->Update(); }));
    this->files->resize(900, 300);
    this->files->SetLongFormFiles(true);
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int row = 0; row < files->Count(); ++row)
      names.push_back(files->ExtractShortFileName(files->Strings(row)));
    return names;
  }
  std::vector<std::string> SortedLines() const {
    std::vector<std::string> lines;
    for (int row = 0; row < files->Count(); ++row)
      lines.push_back(files->Strings(row));
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  int RowOf(const std::string &name) const {
    const std::vector<std::string> names = Names();
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : int(found - names.begin());
  }
  void KeepWindow(const std::string &name) {
    files->grab().save(QString::fromStdString(name + "_" + Kind() + ".png"));
  }
  std::string Kind() const { return test::KindName({GetParam(), 0}); }
};

TEST_P(FileBoxHeaderTest, SectionsStandOverTheColumnsWithTheirTitles) {
  QHeaderView &header = *files->Header();
  ASSERT_TRUE(header.isVisible());
  const int fields = int(Fields(files->Strings(0)).size());
  ASSERT_EQ(header.count(), fields); // five: name, size, date, permissions, owner and group
  for (int section = 0; section < fields; ++section) {
    SCOPED_TRACE(section);
    EXPECT_EQ(header.model()->headerData(section, Qt::Horizontal).toString().toStdString(),
              TINetFileBx::ColumnTitle(section + 1));
    const int left = section == 0 ? 0 : files->ColumnLeft(section + 1);
    EXPECT_EQ(header.sectionViewportPosition(section), left);
    EXPECT_EQ(header.sectionSize(section), files->ColumnLeft(section + 2) - left);
  }
  // It lies right above the rows.
  EXPECT_EQ(header.geometry().bottom() + 1, files->viewport()->geometry().top());
  KeepWindow("filebox_header");

  // Scrolled sideways, it moves with the columns.
  files->resize(300, 300);
  QScrollBar *bar = files->horizontalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  EXPECT_EQ(header.sectionViewportPosition(2), files->ColumnLeft(3) - bar->value());
  KeepWindow("filebox_header_scrolled");

  files->SetLongFormFiles(false);
  EXPECT_FALSE(header.isVisible());
  EXPECT_EQ(files->viewport()->geometry().top(), files->frameWidth());
}

TEST_P(FileBoxHeaderTest, ClicksOnNameSizeAndDateSortWithDirectoriesFirst) {
  QHeaderView &header = *files->Header();
  const std::vector<std::string> lines = SortedLines();
  const std::vector<std::string> byName = {"/pub",    "/zeta",   "big.bin",  "huge.iso",
                                           "mid.dat", "new.txt", "small.txt"};
  ASSERT_EQ(Names(), byName);
  struct Case {
    int section;
    FileSort sort;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {1,
       {TFileSortKey::Size, false},
       {"/pub", "/zeta", "new.txt", "small.txt", "mid.dat", "big.bin", "huge.iso"}},
      {1,
       {TFileSortKey::Size, true},
       {"/pub", "/zeta", "huge.iso", "big.bin", "mid.dat", "small.txt", "new.txt"}},
      {2,
       {TFileSortKey::Date, false},
       {"/pub", "/zeta", "small.txt", "mid.dat", "big.bin", "new.txt", "huge.iso"}},
      {2,
       {TFileSortKey::Date, true},
       {"/pub", "/zeta", "huge.iso", "new.txt", "big.bin", "mid.dat", "small.txt"}},
      {0, {TFileSortKey::Name, false}, byName},
      {0,
       {TFileSortKey::Name, true},
       {"/zeta", "/pub", "small.txt", "new.txt", "mid.dat", "huge.iso", "big.bin"}},
      // Permissions do not sort: the order and the indicator stay.
      {3,
       {TFileSortKey::Name, true},
       {"/zeta", "/pub", "small.txt", "new.txt", "mid.dat", "huge.iso", "big.bin"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.names[2] + " after a click on section " + std::to_string(c.section));
    ClickSection(header, c.section);
    EXPECT_EQ(files->Sort(), c.sort);
    // The directories' own sizes and dates are the file system's: only their place is sure.
    const std::vector<std::string> names = Names();
    if (c.sort.key == TFileSortKey::Name) {
      EXPECT_EQ(names, c.names);
    }
    EXPECT_EQ(std::set<std::string>(names.begin(), names.begin() + 2),
              (std::set<std::string>{"/pub", "/zeta"}));
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end()),
              std::vector<std::string>(c.names.begin() + 2, c.names.end()));
    EXPECT_EQ(header.sortIndicatorSection(), c.section == 3 ? 0 : c.section);
    EXPECT_EQ(SortedLines(), lines); // the lines themselves are what they were
  }
  // A reread keeps the order chosen, and the selection stays with its entry.
  ClickSection(header, 1);
  ASSERT_EQ(files->Sort(), (FileSort{TFileSortKey::Size, false}));
  files->SetItemIndex(RowOf("mid.dat"));
  ClickSection(header, 1);
  EXPECT_EQ(files->ExtractShortFileName(files->Strings(files->ItemIndex())), "mid.dat");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  const std::vector<std::string> reread = Names();
  EXPECT_EQ(std::vector<std::string>(reread.begin() + 2, reread.end()),
            (std::vector<std::string>{"huge.iso", "big.bin", "mid.dat", "small.txt", "new.txt"}));
  KeepWindow("filebox_sorted_by_size");
}

TEST_P(FileBoxHeaderTest, DraggingASectionEdgeResizesItsColumn) {
  QHeaderView &header = *files->Header();
  const int dateLeft = files->ColumnLeft(3);
  const int nameEnd = files->ColumnLeft(2);
  DragEdge(header, 0, 60);
  EXPECT_EQ(files->ColumnLeft(2), nameEnd + 60);
  EXPECT_EQ(files->ColumnLeft(3), dateLeft + 60);
  EXPECT_EQ(header.sectionSize(0), files->ColumnLeft(2));

  // Narrower than its dates: they are cut before the permissions' column.
  const int dateWidth = files->ColumnLeft(4) - files->ColumnLeft(3);
  DragEdge(header, 2, -dateWidth / 2);
  EXPECT_EQ(files->ColumnLeft(4) - files->ColumnLeft(3), dateWidth - dateWidth / 2);
  EXPECT_EQ(header.sectionViewportPosition(3), files->ColumnLeft(4));
  const int row = RowOf("small.txt");
  const std::vector<bool> ink = test::InkColumns(files->viewport()->grab().toImage(),
                                                 row * files->ItemHeight(), files->ItemHeight());
  for (int x = files->ColumnLeft(4) - 10 + 2; x < files->ColumnLeft(4) - 1; ++x)
    EXPECT_FALSE(ink[std::size_t(x)]) << x; // the gap before the next column stays clear
  // A reread keeps the widths the user chose.
  files->Update();
  EXPECT_EQ(files->ColumnLeft(2), nameEnd + 60);
  KeepWindow("filebox_resized_columns");
}

TEST_P(FileBoxHeaderTest, SizesReadInBinaryUnitsWithTheExactCountAsTooltip) {
  const int row = RowOf("huge.iso");
  ASSERT_NE(row, -1);
  const std::string readable = "2.0 GiB";
  const int x = files->ColumnLeft(3) - 10 - TCanvas(files->Font()).TextWidth(readable);
  const test::DrawnAndAlone shown =
      test::TextAt(*files, row, x, files->ColumnLeft(3) - x, readable);
  EXPECT_EQ(shown.drawn, shown.alone);

  const auto tooltipAt = [&](int atX, int atRow) {
    const QPoint at(atX, atRow * files->ItemHeight() + 2);
    QHelpEvent help(QEvent::ToolTip, at, files->viewport()->mapToGlobal(at));
    QApplication::sendEvent(files->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
  };
  EXPECT_EQ(tooltipAt(files->ColumnLeft(3) - 15, row), "2,147,483,648 bytes");
  EXPECT_EQ(tooltipAt(files->ColumnLeft(3) - 15, RowOf("small.txt")), "10 bytes");
  // Over the name, the size's tooltip goes.
  tooltipAt(files->ColumnLeft(1) + 5, row);
  EXPECT_TRUE(test::PumpUntil([] { return !QToolTip::isVisible(); }, std::chrono::seconds(5)));
}

INSTANTIATE_TEST_SUITE_P(EveryServer, FileBoxHeaderTest, test::EveryServer(), test::KindName);

TEST(FileBoxSizesTest, ByteCountsReadInBinaryUnits) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0", "0 B"},
      {"    1023 ", "1023 B"},
      {"1024", "1.0 KiB"},
      {"1536", "1.5 KiB"},
      {"1048524", "1023.9 KiB"},
      {"1048575", "1.0 MiB"}, // 1023.999 KiB, one decimal
      {"2147483648", "2.0 GiB"},
      {"18446744073709551615", "16.0 EiB"},
      {"18446744073709551616", "18446744073709551616"}, // beyond any count: as listed
      {"  8, 1 ", "8, 1"},                              // a device
      {"          ", ""},                               // an NT directory
  };
  for (const auto &[field, shown] : cases)
    EXPECT_EQ(ReadableSize(field), shown) << field;
  EXPECT_EQ(ExactSize("1"), "1 byte");
  EXPECT_EQ(ExactSize(" 1234567 "), "1,234,567 bytes");
  EXPECT_EQ(ExactSize("123"), "123 bytes");
  EXPECT_EQ(ExactSize("8, 1"), "");
}

TEST(FileBoxSortingTest, DatesOfEveryShapeSortByWhenTheyWere) {
  const CalendarDay today{2027, 1, 2};
  // Oldest first; a time in the last six months belongs to the latest year not ahead of today.
  const std::vector<std::string> dates = {
      "Jan 15  1998",     "03-01-04  12:00PM", "03-01-04  01:00PM       <DIR> ",
      "2019-07-04 08:30", "Dec 24  2022",      "Feb 10 09:05",
      "Dec 31 23:59",     "Jan 02 10:00",      "Jan 03 10:00", // one day of slack
  };
  for (std::size_t i = 1; i < dates.size(); ++i)
    EXPECT_LT(DateKey(dates[i - 1], today), DateKey(dates[i], today)) << dates[i];
  EXPECT_LT(DateKey("Okt 01 12:00", today), DateKey(dates[0], today)); // not read: first
  EXPECT_EQ(DateKey("Jan 04 10:00", today), DateKey("Jan 04 10:00  ", CalendarDay{2026, 12, 31}))
      << "three days ahead is last year's";
}

} // namespace
} // namespace qm
