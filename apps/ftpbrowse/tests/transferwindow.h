#pragma once

#include "screenshot.h"
#include "windowfixture.h"

#include "filebox/netfilebox.h"
#include "fixtures/tempdir.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "support/dragdrop.h"
#include "support/patternfile.h"
#include "transferlist.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>

namespace ftpbrowse {

using qm::test::MouseDragRow;
using qm::test::RowPoint;
using qm::test::ScriptedDrag;

// The window as the sample server's writing user, in a directory of the test's own holding a
// small and a large file, with the local pane on a folder of its own holding one file.
class BrowseTransfers : public BrowseWindow {
protected:
  void SetUp() override {
    BrowseWindow::SetUp();
    dir = "/" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(OnServer(dir));
    qm::test::WritePatternFile(OnServer(dir + "/report 1.txt"), 300'000, 1);
    qm::test::WritePatternFile(OnServer(dir + "/big.bin"), 20 << 20, 2);
    qm::test::WritePatternFile(Local("upload ü.bin"), 150'000, 3);
    window.LocalDirectories()->SetDirectory(local.path());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, dir}, test::kBrowsePassword));
  }

  std::string OnServer(const std::string &path) const { return server->root() + path; }
  std::string Local(const std::string &name) const { return local.path() + "/" + name; }
  TransferList &list() const { return *window.Transfers(); }
  // The newest line's transfer: ids count from 1 in the order of the drops.
  int Newest() const { return list().LineCount(); }
  bool Ended(int id) {
    return PumpUntil([&] {
      const QString state = list().StateText(id);
      return state.startsWith("done") || state.startsWith("failed") || state == "cancelled";
    });
  }
  // Drags a line of one box onto the other with the mouse.
  void Drag(qm::TCustomListBox &from, const std::string &line, qm::TCustomListBox &to) {
    const int row = from.IndexOf(line);
    ASSERT_GE(row, 0) << line;
    ScriptedDrag drag(to, {RowPoint(to, 0)});
    MouseDragRow(from, row);
    ASSERT_EQ(drag.Performed(), 1);
  }

  qm::test::TempDir local{"ftpbrowse-transfers"};
  std::string dir;
};

} // namespace ftpbrowse
