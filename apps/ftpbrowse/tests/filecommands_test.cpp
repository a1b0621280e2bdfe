// The commands that change the server, from their keys in the boxes, as the writing user of the
// sample server: what they remove is asked first, and what they refuse does nothing.
#include "windowfixture.h"

#include "filebox/netfilebox.h"
#include "filecommands.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "platform/edit.h"

#include <QAction>
#include <QTest>
#include <filesystem>
#include <fstream>

namespace ftpbrowse {
namespace {

class BrowseCommands : public BrowseWindow {
protected:
  // A directory of the test's own on the server, with a file and a subdirectory holding one.
  void SetUp() override {
    BrowseWindow::SetUp();
    dir = "/" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(OnDisk(dir + "/sub"));
    std::ofstream(OnDisk(dir + "/old.txt")) << "x";
    std::ofstream(OnDisk(dir + "/sub/inner.txt")) << "y";
    commands().Confirm = [this](const std::string &question) {
      questions.push_back(question);
      return answer;
    };
    commands().Refuse = [this](const std::string &text) { refusals.push_back(text); };
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, dir}, test::kBrowsePassword));
    ASSERT_EQ(CurrentPath(), dir);
  }

  FileCommands &commands() { return window.Commands(); }
  std::string OnDisk(const std::string &path) const { return server->root() + path; }
  bool ExistsOnDisk(const std::string &path) const { return std::filesystem::exists(OnDisk(path)); }
  // A click on the file box's line of the entry, then a key in the box.
  void KeyOnFile(const std::string &entry, Qt::Key key) {
    qm::TINetFileBx &files = *window.FileBox();
    const int line = files.IndexOf(entry);
    ASSERT_NE(line, -1) << entry;
    QTest::mouseClick(files.viewport(), Qt::LeftButton, {}, files.ItemRect(line).center());
    files.setFocus();
    QTest::keyClick(&files, key);
  }
  // Runs a key and waits until the window settles after the request it queued.
  bool SettledAfter(const std::function<void()> &action) {
    settled = 0;
    action();
    return Settled();
  }

  std::string dir;
  bool answer = true;
  std::vector<std::string> questions;
  std::vector<std::string> refusals;
};

TEST_F(BrowseCommands, DeleteRemovesTheSelectedFileOrDirectoryOnlyWhenConfirmed) {
  const struct {
    const char *entry;
    const char *path;
    const char *question;
    const char *contents; // what the recursive listing found below a directory
  } cases[] = {
      {"old.txt", "/old.txt", "Delete the file ", "?"},
      {"/sub", "/sub", "Remove the directory ",
       " with everything in it (1 file in it and below, besides its directories)?"},
  };
  for (const auto &c : cases) {
    questions.clear();
    answer = false;
    KeyOnFile(c.entry, Qt::Key_Delete);
    ASSERT_EQ(questions.size(), 1u) << c.entry;
    EXPECT_EQ(questions[0], c.question + dir + c.path + c.contents);
    EXPECT_TRUE(ExistsOnDisk(dir + c.path)) << c.entry;

    answer = true;
    ASSERT_TRUE(SettledAfter([&] { KeyOnFile(c.entry, Qt::Key_Delete); }));
    EXPECT_FALSE(ExistsOnDisk(dir + c.path)) << c.entry;
    EXPECT_EQ(window.FileBox()->IndexOf(c.entry), -1) << c.entry;
  }
}

TEST_F(BrowseCommands, DeleteRemovesSeveralSelectedFilesTogetherButNoDirectoryAmongThem) {
  std::ofstream(OnDisk(dir + "/two.txt")) << "2";
  ASSERT_TRUE(SettledAfter([&] { window.Refresh(); }));
  qm::TINetFileBx &files = *window.FileBox();
  const auto ctrlClick = [&](const std::string &entry) {
    const int line = files.IndexOf(entry);
    ASSERT_NE(line, -1) << entry;
    QTest::mouseClick(files.viewport(), Qt::LeftButton, Qt::ControlModifier,
                      files.ItemRect(line).center());
  };
  // With a directory among them, nothing is asked and nothing goes.
  KeyOnFile("old.txt", Qt::Key_Escape);
  ctrlClick("/sub");
  QTest::keyClick(&files, Qt::Key_Delete);
  EXPECT_TRUE(questions.empty());
  ASSERT_EQ(refusals.size(), 1u);
  ctrlClick("/sub");
  ctrlClick("two.txt");
  ASSERT_TRUE(SettledAfter([&] { QTest::keyClick(&files, Qt::Key_Delete); }));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "Delete the 2 selected files old.txt, two.txt in " + dir + "?");
  EXPECT_FALSE(ExistsOnDisk(dir + "/old.txt"));
  EXPECT_FALSE(ExistsOnDisk(dir + "/two.txt"));
  EXPECT_TRUE(ExistsOnDisk(dir + "/sub/inner.txt"));
}

TEST_F(BrowseCommands, DeleteInTheDirectoryBoxRemovesTheDirectoryButNeverTheStart) {
  qm::TINetDirBx &dirs = *window.DirBox();
  dirs.setFocus();
  dirs.SetItemIndex(0);
  QTest::keyClick(&dirs, Qt::Key_Delete);
  EXPECT_TRUE(questions.empty());
  EXPECT_EQ(refusals.size(), 1u);

  dirs.SetItemIndex(dirs.IndexOf("sub"));
  ASSERT_TRUE(SettledAfter([&] { QTest::keyClick(&dirs, Qt::Key_Delete); }));
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_FALSE(ExistsOnDisk(dir + "/sub"));
  EXPECT_TRUE(ExistsOnDisk(dir + "/old.txt"));
}

TEST_F(BrowseCommands, NewDirectoryMakesItAndRefusesNamesThatAreNoPlainName) {
  for (const char *name : {"", "..", "a/b", "a\\b"}) {
    commands().AskName = [name](const std::string &) { return std::string(name); };
    window.FileBox()->setFocus();
    QTest::keyClick(window.FileBox(), Qt::Key_F7);
    EXPECT_FALSE(refusals.empty()) << name;
    refusals.clear();
  }
  commands().AskName = [](const std::string &) { return std::string("made here"); };
  ASSERT_TRUE(SettledAfter([&] { QTest::keyClick(window.FileBox(), Qt::Key_F7); }));
  EXPECT_TRUE(std::filesystem::is_directory(OnDisk(dir + "/made here")));
  EXPECT_NE(window.DirBox()->IndexOf("made here"), -1);
}

TEST_F(BrowseCommands, F2RenamesTheSelectedFileInPlace) {
  KeyOnFile("old.txt", Qt::Key_F2);
  qm::TEdit *edit = window.FileBox()->InPlaceEdit();
  ASSERT_TRUE(edit);
  ASSERT_TRUE(edit->isVisible());
  edit->selectAll();
  QTest::keyClicks(edit, "new.txt");
  ASSERT_TRUE(SettledAfter([&] { QTest::keyClick(edit, Qt::Key_Return); }));
  EXPECT_TRUE(ExistsOnDisk(dir + "/new.txt"));
  EXPECT_FALSE(ExistsOnDisk(dir + "/old.txt"));
}

TEST_F(BrowseCommands, F2OntoAnExistingNameReplacesItOnlyWhenTheUserSaysSo) {
  std::ofstream(OnDisk(dir + "/taken.txt")) << "keep";
  for (const bool agreed : {false, true}) {
    SCOPED_TRACE(agreed);
    answer = agreed;
    questions.clear();
    KeyOnFile("old.txt", Qt::Key_F2);
    qm::TEdit *edit = window.FileBox()->InPlaceEdit();
    ASSERT_TRUE(edit);
    edit->selectAll();
    QTest::keyClicks(edit, "taken.txt");
    ASSERT_TRUE(SettledAfter([&] { QTest::keyClick(edit, Qt::Key_Return); }));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(dir + "/taken.txt"), std::string::npos) << questions[0];
    EXPECT_EQ(ExistsOnDisk(dir + "/old.txt"), !agreed);
    std::ifstream taken(OnDisk(dir + "/taken.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), agreed ? "x" : "keep");
  }
}

TEST_F(BrowseCommands, TheBoxesOfferTheCommandsInTheirContextMenus) {
  const auto texts = [](const QWidget &box) {
    QStringList list;
    for (const QAction *action : box.actions())
      list << action->text().remove('&');
    return list;
  };
  EXPECT_EQ(texts(*window.FileBox()),
            (QStringList{"Rename", "Delete", "New directory", "Download"}));
  EXPECT_EQ(texts(*window.DirBox()),
            (QStringList{"Remove directory", "New directory", "Download"}));
  EXPECT_EQ(texts(*window.LocalFiles()), (QStringList{"Upload"}));
  EXPECT_EQ(window.FileBox()->contextMenuPolicy(), Qt::ActionsContextMenu);
}

TEST_F(BrowseCommands, TheLocalPaneListsTheDirectoryTheBrowserStartedIn) {
  EXPECT_EQ(window.LocalDirectories()->Directory(), QDir::currentPath().toStdString());
  EXPECT_GE(window.LocalDirectories()->Count(), 1);
}

} // namespace
} // namespace ftpbrowse
