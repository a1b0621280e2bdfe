// The browser over SFTP against OpenSSH's sshd: an unknown host key is shown before anything is
// sent and accepted always, after which the server is known and opens without a question; the
// directory is listed, a file downloaded and another uploaded.
#include "browserwindow.h"
#include "ftpurl.h"
#include "hostkeydialog.h"
#include "sites.h"
#include "transferlist.h"

#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "support/dragdrop.h"
#include "support/patternfile.h"
#include "support/pump.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace ftpbrowse {
namespace {

using qm::test::PumpUntil;

constexpr int kDialogPollMs = 20;

std::string FileText(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class BrowseSFTP : public testing::Test {
protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    try {
      server = std::make_unique<qm::test::SshServer>();
    } catch (const std::exception &error) {
      FAIL() << "sshd did not start: " << error.what();
    }
    server->MakeDir("pub");
    qm::test::WritePatternFile(server->root() + "/pub/report.bin", 300'000, 1);
    qm::test::WritePatternFile(local.path() + "/upload ü.bin", 150'000, 2);
    // The user's key alone, no agent, and a known_hosts file of the test's own.
    ssh.KnownHostsFile = home.path() + "/known_hosts";
    ssh.KeyFiles = {server->UserKeyFile()};
    ssh.UseAgent = false;
    std::string error;
    // sshd serves the real file system: the tree is below its real path.
    pub = std::filesystem::canonical(server->root()).string() + "/pub";
    location = *ParseFtpUrl(
        "sftp://" + server->user() + "@127.0.0.1:" + std::to_string(server->port()) + pub, error);
  }

  // A window over the local folder, shown and active, that counts the times it settled.
  std::unique_ptr<BrowserWindow> Window() {
    auto window = std::make_unique<BrowserWindow>();
    window->resize(900, 500);
    window->SetSSH(ssh);
    window->OnSettled = [this] { ++settled; };
    window->LocalDirectories()->SetDirectory(local.path());
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
  }

  // Acts on the next host-key question once it shows.
  void AnswerHostKey(QObject &owner, std::function<void(HostKeyDialog &)> answer) {
    auto *timer = new QTimer(&owner);
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, answer] {
      auto *dialog = dynamic_cast<HostKeyDialog *>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible())
        return;
      timer->stop();
      timer->deleteLater();
      ++asked;
      answer(*dialog);
    });
    timer->start(kDialogPollMs);
  }

  bool LoggedIn(const BrowserWindow &window) {
    return PumpUntil([&] {
      const qm::TDirRecObj *current = window.DirBox()->CurrentDir();
      return settled > 0 && window.DirBox()->Connected() && current && current->Path() == pub &&
             window.FileBox()->IndexOf("report.bin") >= 0;
    });
  }

  void Drag(qm::TCustomListBox &from, const std::string &line, qm::TCustomListBox &to) {
    const int row = from.IndexOf(line);
    ASSERT_GE(row, 0) << line;
    qm::test::ScriptedDrag drag(to, {qm::test::RowPoint(to, 0)});
    qm::test::MouseDragRow(from, row);
    ASSERT_EQ(drag.Performed(), 1);
  }

  bool Done(const BrowserWindow &window, int id) {
    return PumpUntil([&] { return window.Transfers()->StateText(id).startsWith("done"); });
  }

  QTemporaryDir config;
  qm::test::TempDir home{"ftpbrowse-sftp-home"};
  qm::test::TempDir local{"ftpbrowse-sftp-local"};
  std::unique_ptr<qm::test::SshServer> server;
  qm::TSSHSettings ssh;
  std::string pub;
  FtpLocation location;
  int settled = 0;
  int asked = 0;
};

TEST_F(BrowseSFTP, AnUnknownHostKeyAcceptedAlwaysIsKnownNextTimeAndFilesTravelBothWays) {
  {
    std::unique_ptr<BrowserWindow> window = Window();
    AnswerHostKey(*window, [&](HostKeyDialog &question) {
      std::string labels;
      for (const QLabel *label : question.findChildren<QLabel *>())
        labels += label->text().toStdString() + "\n";
      EXPECT_NE(labels.find(server->HostKeyType()), std::string::npos) << labels;
      EXPECT_NE(labels.find(server->HostKeyFingerprint()), std::string::npos) << labels;
      EXPECT_FALSE(server->SawAuthentication()) << server->Log();
      QTest::mouseClick(question.AcceptAlwaysButton(), Qt::LeftButton);
    });
    window->Open(location, "");
    ASSERT_TRUE(LoggedIn(*window)) << window->StatusText().toStdString();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(window->StatusText().startsWith(QString::fromStdString(server->user() + "@")))
        << window->StatusText().toStdString();
    EXPECT_TRUE(window->SecurityText().contains("SSH-2.0, data protected"))
        << window->SecurityText().toStdString();
    const std::string knownHosts = FileText(ssh.KnownHostsFile);
    const std::string line = server->KnownHostsLine();
    EXPECT_NE(knownHosts.find(line.substr(line.find(' ') + 1)), std::string::npos) << knownHosts;

    Drag(*window->FileBox(), "report.bin", *window->LocalFiles());
    ASSERT_TRUE(Done(*window, 1)) << window->Transfers()->StateText(1).toStdString();
    EXPECT_EQ(FileText(local.path() + "/report.bin"), server->ReadFile("pub/report.bin"));
    Drag(*window->LocalFiles(), "upload ü.bin", *window->FileBox());
    ASSERT_TRUE(Done(*window, 2)) << window->Transfers()->StateText(2).toStdString();
    EXPECT_EQ(server->ReadFile("pub/upload ü.bin"), FileText(local.path() + "/upload ü.bin"));
    EXPECT_TRUE(PumpUntil([&] { return window->FileBox()->IndexOf("upload ü.bin") >= 0; }));
  }

  // A second window knows the key from known_hosts: nothing is asked.
  settled = 0;
  std::unique_ptr<BrowserWindow> window = Window();
  AnswerHostKey(*window, [](HostKeyDialog &question) { question.reject(); });
  window->Open(location, "");
  ASSERT_TRUE(LoggedIn(*window)) << window->StatusText().toStdString();
  EXPECT_EQ(asked, 1);
  EXPECT_NE(window->FileBox()->IndexOf("upload ü.bin"), -1);
}

// A key accepted once opens this session only; a changed key is shown with both fingerprints,
// cannot be accepted, and nothing is sent.
TEST_F(BrowseSFTP, AKeyAcceptedOnceIsNotKeptAndAChangedKeyIsRefusedWithBothFingerprints) {
  std::unique_ptr<BrowserWindow> window = Window();
  AnswerHostKey(*window, [](HostKeyDialog &question) {
    QTest::mouseClick(question.AcceptOnceButton(), Qt::LeftButton);
  });
  window->Open(location, "");
  ASSERT_TRUE(LoggedIn(*window)) << window->StatusText().toStdString();
  EXPECT_EQ(FileText(ssh.KnownHostsFile)
                .find(server->KnownHostsLine().substr(server->KnownHostsLine().find(' ') + 1)),
            std::string::npos);

  // known_hosts holds the old key; the server now shows another.
  std::ofstream(ssh.KnownHostsFile) << server->KnownHostsLine() << "\n";
  const std::string known = server->HostKeyFingerprint();
  server->ReplaceHostKey();
  const std::string log = server->Log();
  window.reset();
  settled = 0;
  window = Window();
  AnswerHostKey(*window, [&](HostKeyDialog &question) {
    EXPECT_EQ(question.AcceptOnceButton(), nullptr);
    EXPECT_EQ(question.AcceptAlwaysButton(), nullptr);
    QTest::keyClick(&question, Qt::Key_Return);
  });
  window->Open(location, "");
  ASSERT_TRUE(PumpUntil([&] { return asked == 2 && !QApplication::activeModalWidget(); }));
  const std::string status = window->StatusText().toStdString();
  EXPECT_NE(status.find("has changed"), std::string::npos) << status;
  EXPECT_NE(status.find(known), std::string::npos) << status;
  EXPECT_NE(status.find(server->HostKeyFingerprint()), std::string::npos) << status;
  EXPECT_FALSE(window->DirBox()->Connected());
  EXPECT_EQ(server->Log().substr(log.size()).find("Accepted "), std::string::npos);
}

// A kept site logs in by its own key file and knows the host key from its own known_hosts file,
// the browser having neither; the site list holds the paths, never what the key file holds.
TEST_F(BrowseSFTP, AKeptSiteLogsInByItsKeyFileAndChecksTheHostKeyAgainstItsKnownHosts) {
  const std::string siteHosts = home.path() + "/site_known_hosts";
  std::ofstream(siteHosts) << server->KnownHostsLine() << "\n";
  Site site;
  site.Name = "Shell";
  site.Host = "127.0.0.1";
  site.Port = server->port();
  site.User = server->user();
  site.StartPath = pub;
  site.Protocol = qm::TRemoteProtocol::SFTP;
  site.KeyFiles = {server->UserKeyFile()};
  site.KnownHostsFile = siteHosts;
  SiteList().Save(site);
  ssh.KeyFiles.clear(); // the browser's known_hosts file (ssh.KnownHostsFile) does not exist
  const std::unique_ptr<BrowserWindow> window = Window();
  AnswerHostKey(*window, [](HostKeyDialog &question) { question.reject(); });
  const std::optional<Site> kept = SiteList().Find("Shell");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->KeyFiles, site.KeyFiles);
  EXPECT_EQ(kept->KnownHostsFile, siteHosts);
  window->OpenSite(*kept, "");
  ASSERT_TRUE(LoggedIn(*window)) << window->StatusText().toStdString();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(std::filesystem::exists(ssh.KnownHostsFile));
  const std::string sites = FileText(SiteList::FileName());
  EXPECT_NE(sites.find(server->UserKeyFile()), std::string::npos) << sites;
  const std::string key = FileText(server->UserKeyFile());
  const std::string keyLine = key.substr(key.find('\n') + 1, 40);
  EXPECT_EQ(sites.find(keyLine), std::string::npos) << sites;
}

} // namespace
} // namespace ftpbrowse
