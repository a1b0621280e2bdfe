// The in-place rename typed by a user, and the double click, against the real servers: what
// reaches the server (the client's trace), what lands on disk and what the box shows after.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fileboxfixture.h"
#include "platform/bitmap.h"
#include "platform/edit.h"
#include "support/serverboxes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qm {
namespace {

using test::ClickLine;
using test::DoubleClickLine;
using test::Lines;
using test::PressKey;
using test::PumpUntil;
using test::ServerKind;
using test::TypeText;

class FileBoxRenameTest : public test::FileBoxOnServer {
protected:
  void SetUp() override {
    StartWith({"docs", "pub"}, {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "pub/inner.txt"});
  }

  // Selects the entry with a click and opens the edit over it, as a menu command would.
  TEdit *StartRename(const std::string &entry) {
    const int row = files->IndexOf(entry);
    EXPECT_GE(row, 0) << entry;
    ClickLine(*files, row);
    files->RenameEdit();
    TEdit *edit = files->InPlaceEdit();
    EXPECT_TRUE(edit && PumpUntil([&] { return edit->Focused(); }));
    return edit;
  }
};

TEST_P(FileBoxRenameTest, TheEditLiesOverTheSelectedEntryWithItsNameSelected) {
  TEdit *edit = StartRename("/docs");
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->Visible());
  EXPECT_EQ(edit->Text(), "/docs"); // a directory with the separator in front
  EXPECT_EQ(edit->selectedText(), QString("/docs"));
  EXPECT_EQ(edit->Left(), box->ClosedFolderBMP->Width());
  EXPECT_EQ(edit->Top(), (files->ItemIndex() - files->TopIndex()) * files->ItemHeight());
  EXPECT_EQ(edit->Width(), files->Width() - edit->Left());
  EXPECT_EQ(edit->Height(), files->ItemHeight());
  EXPECT_EQ(edit->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(edit->parentWidget(), files->viewport());
}

TEST_P(FileBoxRenameTest, WithoutASelectedEntryNothingIsOffered) {
  files->SetItemIndex(-1);
  files->RenameEdit();
  ASSERT_TRUE(files->InPlaceEdit()); // made on the first call all the same
  EXPECT_FALSE(files->InPlaceEdit()->Visible());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/docs"); })); // only the placeholder line
  ASSERT_EQ(Lines(*files), std::vector<std::string>{"- No Files -"});
  ClickLine(*files, 0);
  files->RenameEdit();
  EXPECT_FALSE(files->InPlaceEdit()->Visible());
}

// How the user leaves the edit, and the renames that reach the server.
struct LeaveCase {
  const char *entry;
  const char *what;
  std::function<void(TEdit *, TINetFileBx *)> keys;
  std::vector<std::string> renames;
};

TEST_P(FileBoxRenameTest, LeavingTheEditRenamesOnlyAChangedName) {
  const auto enter = [](TEdit *edit) { PressKey(edit, Qt::Key_Return, "\r"); };
  const std::vector<LeaveCase> cases = {
      {"a.txt", "Enter on the unchanged name", [&](TEdit *e, TINetFileBx *) { enter(e); }, {}},
      {"b.txt",
       "a name edited back to the old one",
       [&](TEdit *e, TINetFileBx *) {
         PressKey(e, Qt::Key_End);
         TypeText(e, "x");
         PressKey(e, Qt::Key_Backspace, "\b");
         enter(e);
       },
       {}},
      {"c.txt",
       "only the letter case changed",
       [&](TEdit *e, TINetFileBx *) {
         TypeText(e, "C.TXT");
         enter(e);
       },
       {"RNFR /c.txt", "RNTO /C.TXT"}},
      {"d.txt",
       "Escape after typing a new name",
       [&](TEdit *e, TINetFileBx *) {
         TypeText(e, "other.txt");
         PressKey(e, Qt::Key_Escape, "\x1b");
       },
       {}},
      {"e.txt",
       "the focus moving back to the box",
       [&](TEdit *e, TINetFileBx *fileBox) {
         TypeText(e, "moved.txt");
         fileBox->SetFocus();
       },
       {"RNFR /e.txt", "RNTO /moved.txt"}},
  };
  for (const LeaveCase &c : cases) {
    SCOPED_TRACE(c.what);
    TEdit *edit = StartRename(c.entry);
    ASSERT_TRUE(edit);
    const std::size_t mark = TraceMark();
    c.keys(edit, files);
    EXPECT_FALSE(edit->Visible());
    EXPECT_EQ(RenamesSince(mark), c.renames);
  }
  EXPECT_TRUE(OnDisk("/C.TXT"));
  EXPECT_TRUE(OnDisk("/moved.txt"));
  EXPECT_TRUE(OnDisk("/d.txt"));
  EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_P(FileBoxRenameTest, EnterRenamesOnceOnDiskAndTheBoxShowsTheNewName) {
  TEdit *edit = StartRename("a.txt");
  ASSERT_TRUE(edit);
  const std::size_t mark = TraceMark();
  TypeText(edit, "renamed.txt");
  ASSERT_TRUE(Published([&] { PressKey(edit, Qt::Key_Return, "\r"); }));
  EXPECT_FALSE(edit->Visible());
  files->SetFocus(); // a later loss of focus sends nothing more
  EXPECT_EQ(RenamesSince(mark), (Commands{"RNFR /a.txt", "RNTO /renamed.txt"}));
  EXPECT_TRUE(OnDisk("/renamed.txt"));
  EXPECT_FALSE(OnDisk("/a.txt"));
  const std::vector<std::string> lines = Lines(*files);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "renamed.txt"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "a.txt"), lines.end());
}

TEST_P(FileBoxRenameTest, RenamesGoByFullPathsOfTheShownDirectory) {
  // A directory at the root, offered with its separator: kept or dropped, it is the same.
  TEdit *edit = StartRename("/docs");
  ASSERT_TRUE(edit);
  std::size_t mark = TraceMark();
  TypeText(edit, "/manuals");
  ASSERT_TRUE(Published([&] { PressKey(edit, Qt::Key_Return, "\r"); }));
  EXPECT_EQ(RenamesSince(mark), (Commands{"RNFR /docs", "RNTO /manuals"}));
  EXPECT_TRUE(OnDisk("/manuals"));
  // A file of a subdirectory, opened with a double click.
  ASSERT_TRUE(Published([&] { DoubleClickLine(*files, files->IndexOf("/pub")); }));
  ASSERT_EQ(CurrentPath(), "/pub");
  edit = StartRename("inner.txt");
  ASSERT_TRUE(edit);
  mark = TraceMark();
  TypeText(edit, "outer.txt");
  ASSERT_TRUE(Published([&] { PressKey(edit, Qt::Key_Return, "\r"); }));
  EXPECT_EQ(RenamesSince(mark), (Commands{"RNFR /pub/inner.txt", "RNTO /pub/outer.txt"}));
  EXPECT_TRUE(OnDisk("/pub/outer.txt"));
  EXPECT_TRUE(OnDisk("/a.txt")); // nothing at the root was touched
}

TEST_P(FileBoxRenameTest, AnEditLeftOpenWhileTheBoxGoesToAnotherDirectoryRenamesNothing) {
  TEdit *edit = StartRename("a.txt");
  ASSERT_TRUE(edit);
  const std::size_t mark = TraceMark();
  TypeText(edit, "elsewhere.txt");
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub"); }));
  EXPECT_FALSE(edit->Visible());
  files->SetFocus();
  EXPECT_EQ(RenamesSince(mark), Commands{});
  EXPECT_TRUE(OnDisk("/a.txt"));
}

TEST_P(FileBoxRenameTest, NamesThatAreNoPlainEntryNameAreRefusedBeforeAnythingIsQueued) {
  struct Refused {
    const char *typed;
    const char *reason;
  };
  const Refused typed[] = {{"", "empty"},
                           {"   ", "empty"},
                           {"sub/b.txt", "directory separator"},
                           {"..", "names no entry"}};
  for (const Refused &c : typed) {
    SCOPED_TRACE(c.typed);
    TEdit *edit = StartRename("b.txt");
    ASSERT_TRUE(edit);
    const std::size_t mark = TraceMark();
    reports.clear();
    PressKey(edit, Qt::Key_Backspace, "\b"); // the whole name was selected
    TypeText(edit, c.typed);
    PressKey(edit, Qt::Key_Return, "\r");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].starts_with("Rename Error:: ")) << reports[0];
    EXPECT_NE(reports[0].find(c.reason), std::string::npos) << reports[0];
    EXPECT_EQ(RenamesSince(mark), Commands{});
  }
  // Line breaks cannot be typed into the edit; a host may still pass them.
  for (const char *name : {"new\r\nDELE a.txt", "new\nname"}) {
    reports.clear();
    const std::size_t mark = TraceMark();
    files->RenameFile("b.txt", name);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("line break"), std::string::npos) << reports[0];
    EXPECT_EQ(RenamesSince(mark), Commands{});
  }
  EXPECT_TRUE(OnDisk("/b.txt"));
  EXPECT_TRUE(OnDisk("/a.txt"));
}

TEST_P(FileBoxRenameTest, ADoubleClickOpensADirectoryAndFiresOnDblClickOnlyOnAFile) {
  int doubleClicks = 0;
  files->OnDblClick = [&](TObject *) { ++doubleClicks; };
  DoubleClickLine(*files, files->IndexOf("a.txt"));
  EXPECT_EQ(doubleClicks, 1);
  ASSERT_TRUE(Published([&] { DoubleClickLine(*files, files->IndexOf("/pub")); }));
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_EQ(Lines(*files), std::vector<std::string>{"inner.txt"});
}

INSTANTIATE_TEST_SUITE_P(BothServers, FileBoxRenameTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
