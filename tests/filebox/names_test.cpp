// The names the file box hands out and draws, for names that hold what a details line or a
// display cannot carry as they are: tabs, control characters, bytes that are not UTF-8.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "fileboxfixture.h"
#include "platform/edit.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <set>

namespace qm {
namespace {

using test::ClickLine;
using test::PressKey;
using test::PumpUntil;
using test::TypeText;

constexpr char kTabName[] = "tab\there.txt";

class FileBoxNamesTest : public test::FileBoxOnServer {
protected:
  // The row whose entry has the name; -1 when none has.
  int RowOf(const std::string &name) {
    for (int row = 0; row < files->Count(); ++row) {
      files->SetItemIndex(row);
      if (files->GetFileName() == name)
        return row;
    }
    return -1;
  }

  // What a row of the box shows in its name column, against the text written there alone.
  void ExpectNameDrawnAs(int row, const std::string &shown) {
    const test::DrawnAndAlone pictures =
        test::TextAt(*files, row, files->Tab(1), TCanvas(files->Font()).TextWidth(shown), shown);
    EXPECT_EQ(pictures.drawn, pictures.alone) << shown;
  }
};

class FileBoxTabNamesTest : public FileBoxNamesTest {
protected:
  void SetUp() override { StartWith({"tab\tdir"}, {"tab", kTabName}); }
};

TEST_P(FileBoxTabNamesTest, EveryModeHandsOutTheEntrysOwnNameTabsAndAll) {
  for (const bool details : {false, true}) {
    SCOPED_TRACE(details ? "details" : "names");
    files->SetLongFormFiles(details);
    ASSERT_EQ(files->Count(), 3);
    std::set<std::string> names;
    for (int row = 0; row < files->Count(); ++row) {
      ClickLine(*files, row);
      names.insert(files->GetFileName());
      EXPECT_TRUE(OnDisk(files->GetFullFileName())) << files->GetFullFileName();
    }
    EXPECT_EQ(names, (std::set<std::string>{"/tab\tdir", "tab", kTabName}));
    ClickLine(*files, RowOf(kTabName));
    EXPECT_FALSE(files->SelectedIsDir());
    const std::unique_ptr<TNetFileDrag> drag(files->GetDragObject());
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->FullNetFileName(), std::string("/") + kTabName);
    ClickLine(*files, RowOf("/tab\tdir"));
    EXPECT_TRUE(files->SelectedIsDir());
    EXPECT_EQ(files->GetFullFileName(), "/tab\tdir");
  }
}

TEST_P(FileBoxTabNamesTest, DeletingAndRenamingActOnTheSelectedEntry) {
  files->SetLongFormFiles(true);
  ClickLine(*files, RowOf(kTabName));
  files->RenameEdit();
  TEdit *edit = files->InPlaceEdit();
  ASSERT_TRUE(edit && PumpUntil([&] { return edit->Focused(); }));
  EXPECT_EQ(edit->Text(), kTabName);
  const std::size_t mark = TraceMark();
  PressKey(edit, Qt::Key_End);
  TypeText(edit, " 2");
  ASSERT_TRUE(Published([&] { PressKey(edit, Qt::Key_Return, "\r"); }));
  EXPECT_EQ(RenamesSince(mark),
            (Commands{std::string("RNFR /") + kTabName, std::string("RNTO /") + kTabName + " 2"}));
  EXPECT_TRUE(OnDisk(std::string("/") + kTabName + " 2"));
  ClickLine(*files, RowOf(std::string(kTabName) + " 2"));
  ASSERT_TRUE(Published([&] { box->DeleteFile(files->GetFullFileName()); }));
  EXPECT_FALSE(OnDisk(std::string("/") + kTabName + " 2"));
  EXPECT_TRUE(OnDisk("/tab"));
}

TEST_P(FileBoxTabNamesTest, ATabIsDrawnVisiblyInBothModes) {
  const std::string shown = "tab\xe2\x90\x89here.txt"; // U+2409, the picture of a tab
  ExpectNameDrawnAs(RowOf(kTabName), shown);
  files->SetLongFormFiles(true);
  ExpectNameDrawnAs(RowOf(kTabName), shown);
  ExpectNameDrawnAs(RowOf("tab"), "tab");
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileBoxTabNamesTest, test::BothServers(), test::KindName);

class FileBoxSortingTest : public FileBoxNamesTest {
protected:
  void SetUp() override {
    StartWith({"pub", "Zdir"}, {" blank.txt", "-dash.txt", "(paren).txt", "#hash.txt", "a.txt"});
  }
};

TEST_P(FileBoxSortingTest, DirectoriesStayFirstWhateverTheFileNamesBeginWith) {
  const std::vector<std::string> shown = {"/pub",        "/Zdir",     " blank.txt", "#hash.txt",
                                          "(paren).txt", "-dash.txt", "a.txt"};
  EXPECT_EQ(test::Lines(*files), shown);
  files->SetLongFormFiles(true);
  std::vector<std::string> names;
  for (int row = 0; row < files->Count(); ++row)
    names.push_back(files->ExtractShortFileName(files->Strings(row)));
  EXPECT_EQ(names, shown);
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileBoxSortingTest, test::BothServers(), test::KindName);

// vsftpd lists a name's bytes as they are on disk, UTF-8 or not.
class FileBoxLatin1NamesTest : public FileBoxNamesTest {
protected:
  void SetUp() override { StartWith({}, {kLatin1, "b.txt"}); }
  static constexpr char kLatin1[] = "caf\xe9 latin1.txt";

  // Opens the edit over the entry, types after its name and presses Enter; the renames sent.
  Commands AppendInEdit(const std::string &entry, const std::function<void(TEdit *)> &keys) {
    ClickLine(*files, RowOf(entry));
    files->RenameEdit();
    TEdit *edit = files->InPlaceEdit();
    EXPECT_TRUE(edit && PumpUntil([&] { return edit->Focused(); }));
    const std::size_t mark = TraceMark();
    keys(edit);
    PressKey(edit, Qt::Key_Return, "\r");
    return RenamesSince(mark);
  }
};

TEST_P(FileBoxLatin1NamesTest, EditingANameThatIsNotUtf8KeepsItsBytes) {
  // Shown as the box draws it, the byte as a replacement character.
  const Commands renamed = AppendInEdit(kLatin1, [](TEdit *edit) {
    EXPECT_EQ(edit->text(), QString::fromUtf8("caf\xef\xbf\xbd latin1.txt"));
    PressKey(edit, Qt::Key_End);
    TypeText(edit, " 2");
  });
  EXPECT_EQ(renamed, (Commands{"RNFR /caf\xe9 latin1.txt", "RNTO /caf\xe9 latin1.txt 2"}));
  EXPECT_TRUE(OnDisk("/caf\xe9 latin1.txt 2"));
  EXPECT_TRUE(reports.empty());
}

TEST_P(FileBoxLatin1NamesTest, AnEditThatLosesWhatAReplacementCharacterStoodForIsRefused) {
  // The character deleted: the user saw no byte go, so nothing is sent.
  const Commands renamed = AppendInEdit(kLatin1, [](TEdit *edit) {
    PressKey(edit, Qt::Key_Home);
    for (int i = 0; i < 4; ++i)
      PressKey(edit, Qt::Key_Delete);
    TypeText(edit, "cafe");
  });
  EXPECT_EQ(renamed, Commands{});
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].starts_with("Rename Error:: ")) << reports[0];
  EXPECT_TRUE(OnDisk(std::string("/") + kLatin1));
}

INSTANTIATE_TEST_SUITE_P(Vsftpd, FileBoxLatin1NamesTest, testing::Values(test::ServerKind::Vsftpd),
                         test::KindName);

} // namespace
} // namespace qm
