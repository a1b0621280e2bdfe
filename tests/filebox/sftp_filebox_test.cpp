// The file box over SFTP against OpenSSH's sshd: what the FTP boxes' rename_test.cpp,
// servers_test.cpp and names_test.cpp check, with the SFTP requests asserted where those assert
// FTP commands.
#include "fileboxfixture.h"
#include "platform/edit.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::ClickLine;
using test::Fields;
using test::Lines;
using test::PressKey;
using test::PumpUntil;
using test::TypeText;

// Each test starts logged in on a served tree with two directories and three files in its root.
// Renames are driven through the in-place edit by RenameInEdit and checked on both ends: the
// requests in the trace and the names on the server's disk.
class SFTPFileBoxTest : public test::SFTPBoxFixture, public testing::Test {
protected:
  // The window is made active because RenameInEdit waits for the in-place edit to have the focus.
  void SetUp() override {
    server.MakeDir("docs");
    server.MakeDir("pub");
    for (const char *file : {"a.txt", "b.txt", "pub/inner.txt"})
      server.WriteFile(file, "x");
    server.WriteFile(kLatin1, "latin1");
    files->resize(400, 300);
    files->show();
    QApplication::setActiveWindow(files);
    ASSERT_TRUE(LoggedIn());
  }

  // Selects the entry, opens the edit over it, runs the keys, presses Enter; the renames sent.
  Commands RenameInEdit(const std::string &entry, const std::function<void(TEdit *)> &keys) {
    ClickLine(*files, files->IndexOf(entry));
    files->RenameEdit();
    TEdit *edit = files->InPlaceEdit();
    EXPECT_TRUE(edit && PumpUntil([&] { return edit->Focused(); }));
    // Marked once the edit is open, so the result holds what the keys and Enter cause, not earlier
    // renames.
    const std::size_t mark = TraceMark();
    keys(edit);
    // Waits for the listing that follows the rename, so the caller finds the rows up to date.
    EXPECT_TRUE(Published([&] { PressKey(edit, Qt::Key_Return, "\r"); }));
    Commands renames;
    for (const std::string &op : Ops(mark))
      if (op.starts_with("RENAME "))
        renames.push_back(op);
    return renames;
  }

  static constexpr char kLatin1[] = "caf\xe9 latin1.txt";
};

TEST_F(SFTPFileBoxTest, EnterRenamesByFullPathsAndTheBoxShowsTheNewName) {
  EXPECT_EQ(RenameInEdit("a.txt", [](TEdit *edit) { TypeText(edit, "renamed.txt"); }),
            Commands{"RENAME /a.txt /renamed.txt"});
  EXPECT_TRUE(server.Exists("renamed.txt"));
  EXPECT_FALSE(server.Exists("a.txt"));
  const std::vector<std::string> lines = Lines(*files);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "renamed.txt"), lines.end());
  // Directories are edited with their leading slash; the request still has one slash, not two.
  EXPECT_EQ(RenameInEdit("/docs", [](TEdit *edit) { TypeText(edit, "/manuals"); }),
            Commands{"RENAME /docs /manuals"});
  EXPECT_TRUE(server.Exists("manuals"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPFileBoxTest, ANameThatIsNotUtf8KeepsItsBytesThroughAnEdit) {
  const Commands renamed = RenameInEdit(kLatin1, [](TEdit *edit) {
    EXPECT_EQ(edit->text(), QString::fromUtf8("caf\xef\xbf\xbd latin1.txt"));
    // Moves behind the last character; typing without it replaces the whole name, as in the test
    // above.
    PressKey(edit, Qt::Key_End);
    TypeText(edit, " 2");
  });
  // The request has the byte 0xE9 from the listing, not the replacement character's three bytes EF
  // BF BD that the edit showed.
  EXPECT_EQ(renamed, (Commands{"RENAME /caf\xe9 latin1.txt /caf\xe9 latin1.txt 2"}));
  EXPECT_TRUE(server.Exists("caf\xe9 latin1.txt 2"));
  EXPECT_TRUE(reports.empty());
}

TEST_F(SFTPFileBoxTest, DetailsModeShowsEveryEntryWithItsGlyphInTheUnixColumns) {
  files->SetLongFormFiles(true);
  const TStringList &details = *box->ExtendedFileList();
  ASSERT_EQ(files->Count(), details.Count());
  std::vector<std::string> names;
  for (int i = 0; i < files->Count(); ++i) {
    const std::string &line = files->Strings(i);
    const int listed = details.IndexOf(line);
    ASSERT_NE(listed, -1) << line;
    EXPECT_EQ(files->Objects(i), details.Objects(listed));
    EXPECT_EQ(Fields(line).size(), 5u) << line;
    names.push_back(files->ExtractShortFileName(line));
  }
  // pub/inner.txt is absent because a listing covers one directory, not its subdirectories.
  EXPECT_EQ(names, (std::vector<std::string>{"/docs", "/pub", "a.txt", "b.txt", kLatin1}));
  EXPECT_EQ(files->Objects(0), box->ClosedFolderBMP.get());
}

} // namespace
} // namespace qm
