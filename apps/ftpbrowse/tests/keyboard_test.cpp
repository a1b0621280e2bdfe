// The browser driven from the keyboard and the menu bar, and selections made with the mouse,
// against the sample server, offscreen; each new state is kept as a picture in the build tree.
#include "windowfixture.h"

#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "filebox/netfiledrag.h"
#include "ftpworker/dirthread.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "platform/edit.h"
#include "platform/strings.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

namespace ftpbrowse {
namespace {

class BrowseByKeyboard : public BrowseWindow {
protected:
  void SetUp() override {
    BrowseWindow::SetUp();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(OpenedAnonymously());
    // The links of the listing are asked after, and shown again: clicks come after that.
    ASSERT_TRUE(PumpUntil([&] { return !window.DirBox()->FTPThread()->ProbingLinks(); }));
  }

  // The window as it is now, as build/apps/ftpbrowse/tests/screenshots/NAME.png.
  void Picture(const std::string &name) {
    QDir().mkpath(QM_SCREENSHOTS);
    EXPECT_TRUE(window.grab().save(QString(QM_SCREENSHOTS "/") + name.c_str() + ".png"));
  }
  // Keys typed into the widget, and the publication they lead to awaited.
  bool SettledAfterKey(QWidget &widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    settled = 0;
    QTest::keyClick(&widget, key, modifiers);
    return Settled();
  }
  std::string Selected(const qm::TCustomListBox &box) const {
    return box.ItemIndex() < 0 ? "-" : box.Strings(box.ItemIndex());
  }
  void ClickFile(const std::string &entry, Qt::KeyboardModifiers modifiers = {}) {
    qm::TINetFileBx &files = *window.FileBox();
    const int line = files.IndexOf(entry);
    ASSERT_NE(line, -1) << entry;
    if (!files.viewport()->rect().contains(files.ItemRect(line).center()))
      files.SetTopIndex(line); // scrolled to, as with the wheel
    QTest::mouseClick(files.viewport(), Qt::LeftButton, modifiers, files.ItemRect(line).center());
  }
};

TEST_F(BrowseByKeyboard, TypingEnterBackspaceAndAltUpWalkTheFileBox) {
  qm::TINetFileBx &files = *window.FileBox();
  files.setFocus();
  QTest::keyClicks(&files, "pu");
  EXPECT_EQ(Selected(files), "/pub"); // a directory by its name
  Picture("typed-ahead");
  ASSERT_TRUE(SettledAfterKey(files, Qt::Key_Return));
  EXPECT_EQ(CurrentPath(), "/pub");
  QTest::keyClicks(&files, "li");
  ASSERT_TRUE(SettledAfterKey(files, Qt::Key_Return));
  EXPECT_EQ(CurrentPath(), "/pub/linux");
  Picture("entered-by-keyboard");

  // Enter on a file is the host's: the box hands it on as a double-click and stays.
  int activated = 0;
  files.OnDblClick = [&](qm::TObject *) { ++activated; };
  QTest::keyClicks(&files, "READ");
  EXPECT_EQ(Selected(files), "README.txt");
  QTest::keyClick(&files, Qt::Key_Return);
  EXPECT_EQ(activated, 1);
  EXPECT_EQ(CurrentPath(), "/pub/linux");

  ASSERT_TRUE(SettledAfterKey(files, Qt::Key_Backspace));
  EXPECT_EQ(CurrentPath(), "/pub");
  ASSERT_TRUE(SettledAfterKey(*window.DirBox(), Qt::Key_Up, Qt::AltModifier));
  EXPECT_EQ(CurrentPath(), "/");
  // Nothing lies above the root.
  QTest::keyClick(&files, Qt::Key_Backspace);
  EXPECT_EQ(window.DirBox()->FTPThread()->PendingCount(), 0);
  EXPECT_EQ(CurrentPath(), "/");
}

TEST_F(BrowseByKeyboard, ShiftAndCtrlClickSelectSeveralFilesThatDragTogether) {
  qm::TINetFileBx &files = *window.FileBox();
  ClickFile("README.txt");
  ClickFile("photo.jpg", Qt::ControlModifier);
  EXPECT_EQ(files.SelCount(), 2);
  ClickFile("data.bin", Qt::ShiftModifier); // from the last clicked one on
  const int from = files.IndexOf("photo.jpg"), to = files.IndexOf("data.bin");
  EXPECT_EQ(files.SelCount(), std::abs(to - from) + 1);
  EXPECT_FALSE(files.Selected(files.IndexOf("README.txt")));
  ClickFile("README.txt", Qt::ControlModifier);
  EXPECT_TRUE(Status().ends_with("  - " + std::to_string(files.SelCount()) + " selected"))
      << Status();
  Picture("several-selected");
  std::unique_ptr<qm::TNetFileDrag> drag(files.GetDragObject());
  ASSERT_TRUE(drag);
  ASSERT_TRUE(drag->FileList());
  EXPECT_EQ(drag->FileList()->Count(), files.SelCount());
}

TEST_F(BrowseByKeyboard, TheMaskFieldIsItsOwnAndASelectedNameNeverFilters) {
  qm::TINetFileBx &files = *window.FileBox();
  const int shown = files.Count();
  ClickFile("README.txt");
  EXPECT_EQ(window.MaskEdit()->Text(), "*.*");
  EXPECT_TRUE(Status().ends_with("entries)  - README.txt")) << Status(); // named there
  window.MaskEdit()->setFocus();
  QTest::keyClick(window.MaskEdit(), Qt::Key_Return);
  EXPECT_EQ(files.Mask(), "*.*");
  EXPECT_EQ(files.Count(), shown);
  window.MaskEdit()->selectAll();
  QTest::keyClicks(window.MaskEdit(), "*.txt");
  QTest::keyClick(window.MaskEdit(), Qt::Key_Return);
  ClickFile("README.txt");
  EXPECT_EQ(window.MaskEdit()->Text(), "*.txt"); // the filter stays as typed
  Picture("masked");
}

TEST_F(BrowseByKeyboard, TheMenuBarHoldsEveryCommandWithItsKeyAndCtrlQQuits) {
  std::vector<std::pair<QString, QString>> commands;
  for (const QAction *menu : window.menuBar()->actions())
    for (const QAction *action : menu->menu()->actions())
      if (!action->isSeparator())
        commands.emplace_back(action->text().remove('&'),
                              action->shortcut().toString(QKeySequence::PortableText));
  const std::vector<std::pair<QString, QString>> expected{
      {"Connect...", "Ctrl+O"},
      {"Refresh", "F5"},
      {"Up one level", "Alt+Up"},
      {"Quit", "Ctrl+Q"},
      {"Rename", "F2"},
      {"Delete", "Del"},
      {"New directory", "F7"},
      {"Remove directory", "Del"},
      {"Download", "Ctrl+D"},
      {"Upload", "Ctrl+U"},
      {"Clear finished", ""},
      {"Cancel all", ""},
      {"Details", ""},
      {"Glyphs", ""},
      {"Log", ""},
      {"Copy log", ""},
  };
  EXPECT_EQ(commands, expected);
  // The view's switches follow the window's and back.
  QAction *details = window.menuBar()->actions()[3]->menu()->actions()[0];
  details->trigger();
  EXPECT_TRUE(window.DetailsSwitch()->isChecked());
  EXPECT_TRUE(window.FileBox()->FileDetails());
  window.DetailsSwitch()->click();
  EXPECT_FALSE(details->isChecked());

  window.FileBox()->setFocus();
  QTest::keyClick(window.FileBox(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(window.isVisible());
}

TEST_F(BrowseByKeyboard, F5AndBackspaceActOnTheLocalPaneWhileItHasTheFocus) {
  QTemporaryDir local;
  std::filesystem::create_directories(local.filePath("inner").toStdString());
  window.SetLocalDirectory(local.filePath("inner").toStdString());
  qm::TLclFileBx &files = *window.LocalFiles();
  files.setFocus();
  std::ofstream(local.filePath("inner/arrived.txt").toStdString()) << "new";
  EXPECT_EQ(files.IndexOf("arrived.txt"), -1);
  const std::size_t commandsBefore = window.DirBox()->FTPThread()->Trace().size();
  QTest::keyClick(&files, Qt::Key_F5);
  EXPECT_NE(files.IndexOf("arrived.txt"), -1);
  EXPECT_EQ(window.DirBox()->FTPThread()->PendingCount(), 0); // the server was left alone
  EXPECT_EQ(window.DirBox()->FTPThread()->Trace().size(), commandsBefore);
  Picture("local-refreshed");

  QTest::keyClick(&files, Qt::Key_Backspace);
  EXPECT_EQ(window.LocalDirectories()->Directory(), QDir(local.path()).path().toStdString());
  QTest::keyClick(window.LocalDirectories(), Qt::Key_Up, Qt::AltModifier);
  EXPECT_EQ(window.LocalDirectories()->Directory(), QFileInfo(local.path()).path().toStdString());
  EXPECT_EQ(CurrentPath(), "/"); // the FTP boxes stayed

  // With the focus in the FTP boxes, F5 reads the server's directory again.
  window.FileBox()->setFocus();
  EXPECT_TRUE(SettledAfterKey(*window.FileBox(), Qt::Key_F5));
}

} // namespace
} // namespace ftpbrowse
