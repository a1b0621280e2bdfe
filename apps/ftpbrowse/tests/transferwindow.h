#pragma once

#include "screenshot.h"
#include "windowfixture.h"

#include "filebox/netfilebox.h"
#include "fixtures/tempdir.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "support/dragdrop.h"
#include "support/patternfile.h"
#include "support/realservers.h"
#include "support/sftpbox.h"
#include "transferlist.h"

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

namespace ftpbrowse {

using qm::test::MouseDragRow;
using qm::test::RowPoint;
using qm::test::ScriptedDrag;

// The server side of a window: the sample server over FTP, or OpenSSH's sshd over SFTP.
enum class TransferPeer { SampleServer, Sshd };

// The window as the server's writing user, in a directory of the test's own holding a small and
// a large file, with the local pane on a folder of its own holding one file.
class BrowseTransfers : public BrowseWindow {
protected:
  void SetUp() override {
    BrowseWindow::SetUp();
    if (Peer() == TransferPeer::Sshd) {
      try {
        sshd = std::make_unique<qm::test::SshServer>();
      } catch (const std::exception &error) {
        FAIL() << "sshd did not start: " << error.what();
      }
      window.SetSSH(qm::test::KnownServerSettings(*sshd, home.path()));
    }
    dir = "/" + qm::test::OwnDirectoryName();
    if (sshd)
      sshd->MakeDir(dir.substr(1)); // the login's, to write in
    else
      std::filesystem::create_directories(OnServer(dir));
    qm::test::WritePatternFile(OnServer(dir + "/report 1.txt"), 300'000, 1);
    qm::test::WritePatternFile(OnServer(dir + "/big.bin"), 20 << 20, 2);
    qm::test::WritePatternFile(Local("upload ü.bin"), 150'000, 3);
    window.LocalDirectories()->SetDirectory(local.path());
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    if (sshd) { // by the user's key
      ASSERT_TRUE(Opened({sshd->host(), sshd->user(), qm::test::ClientPath(*sshd, dir),
                          qm::TFTPTLSMode::Off, qm::TRemoteProtocol::SFTP},
                         ""));
    } else {
      ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, dir}, test::kBrowsePassword));
    }
  }
  virtual TransferPeer Peer() const { return TransferPeer::SampleServer; }

  std::string OnServer(const std::string &path) const {
    return (sshd ? sshd->root() : server->root()) + path;
  }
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
  qm::test::TempDir home{"ftpbrowse-transfers-home"}; // known_hosts for sshd
  std::unique_ptr<qm::test::SshServer> sshd;
  std::string dir;
};

} // namespace ftpbrowse
