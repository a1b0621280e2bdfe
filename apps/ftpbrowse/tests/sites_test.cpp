// Kept sites: the list in the user's configuration folder, the passwords in a real Secret
// Service on a private session bus (never in the settings file), a site opened by name, and a
// site kept without its password where no secret store can start.
#include "secretservice.h"
#include "windowfixture.h"

#include "certificatedialog.h"
#include "connectdialog.h"
#include "fixtures/pyftpdserver.h"
#include "fixtures/testcertificates.h"
#include "ftpworker/dirthread.h"
#include "secretstore.h"
#include "sites.h"
#include "support/transcript.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace ftpbrowse {
namespace {

std::string FileText(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class BrowseSites : public BrowseWindow {
protected:
  // Fills the connect dialog as a user does, with the keyboard, and presses OK.
  void TypeSite(QWidget &dialog, const std::string &name) {
    auto &connect = dynamic_cast<ConnectDialog &>(dialog);
    QTest::keyClicks(connect.SiteBox(), QString::fromStdString(name));
    QTest::keyClicks(connect.HostEdit(), QString::fromStdString(server->host()));
    QTest::keyClick(connect.HostEdit(), Qt::Key_Tab);
    connect.UserEdit()->selectAll();
    QTest::keyClicks(connect.UserEdit(), test::kBrowseUser);
    QTest::keyClicks(connect.PasswordEdit(), test::kBrowsePassword);
    QTest::keyClicks(connect.StartPathEdit(), "/pub");
    QTest::mouseClick(connect.KeepPasswordSwitch(), Qt::LeftButton);
    QTest::mouseClick(connect.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
  }
  bool AskedAndOpened() {
    settled = 0;
    bool opened = false;
    QTimer::singleShot(0, &window, [&] { opened = window.AskAndOpen(); });
    return PumpUntil([&] { return answered == 1 && opened && settled > 0; });
  }
};

TEST_F(BrowseSites, ASiteIsKeptWithItsPasswordInTheSecretStoreAndOpensByName) {
  std::unique_ptr<test::SecretService> store;
  try {
    store = std::make_unique<test::SecretService>();
  } catch (const std::exception &error) {
    FAIL() << error.what();
  }
  AnswerNextDialog([&](QWidget &dialog) { TypeSite(dialog, "Sample"); });
  ASSERT_TRUE(AskedAndOpened()) << Status();
  EXPECT_EQ(CurrentPath(), "/pub");
  EXPECT_TRUE(Status().starts_with("browse@")) << Status();

  const std::optional<Site> kept = SiteList().Find("Sample");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Host, "127.0.0.1");
  EXPECT_EQ(kept->Port, server->port());
  EXPECT_EQ(kept->User, test::kBrowseUser);
  EXPECT_EQ(kept->StartPath, "/pub");
  EXPECT_TRUE(kept->KeepPassword);
  EXPECT_EQ(SiteList().LastSite(), "Sample");
  // In the user's configuration folder, without the password; the password in the store.
  const std::string settingsFile = SiteList::FileName();
  EXPECT_EQ(settingsFile, config.path().toStdString() + "/ftpbrowse/sites.conf");
  const std::string settings = FileText(settingsFile);
  EXPECT_NE(settings.find("Sample"), std::string::npos) << settings;
  EXPECT_EQ(settings.find(test::kBrowsePassword), std::string::npos) << settings;
  std::string error;
  EXPECT_EQ(secretstore::Read("Sample", error), test::kBrowsePassword) << error;
  EXPECT_EQ(FileText(store->KeyringFile()).find(test::kBrowsePassword), std::string::npos);

  // The dialog offers it first, its password filled in from the store.
  AnswerNextDialog([&](QWidget &dialog) {
    auto &connect = dynamic_cast<ConnectDialog &>(dialog);
    EXPECT_EQ(connect.SiteBox()->currentText(), "Sample");
    EXPECT_EQ(connect.PortBox()->value(), server->port());
    EXPECT_EQ(connect.Password(), test::kBrowsePassword);
    Escape(dialog);
  });
  EXPECT_FALSE(window.AskAndOpen());

  // Another process opens it by name with the password from the store alone.
  QTemporaryDir shots;
  const QString shot = shots.filePath("site.png");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("FTPBROWSE_PASSWORD");
  environment.insert("TSAN_OPTIONS", "suppressions=" QM_PROGRAM_TSAN_SUPPRESSIONS);
  QProcess browser;
  browser.setProcessEnvironment(environment);
  browser.setProcessChannelMode(QProcess::MergedChannels);
  browser.start(QM_FTPBROWSE, {"Sample", "--screenshot", shot});
  ASSERT_TRUE(browser.waitForFinished(120000));
  const std::string output = browser.readAll().toStdString();
  EXPECT_EQ(browser.exitCode(), 0) << output;
  EXPECT_NE(output.find("browse@" + server->host() + "  /pub  ("), std::string::npos) << output;
  EXPECT_EQ(output.find(test::kBrowsePassword), std::string::npos) << output;
  EXPECT_FALSE(QImage(shot).isNull());
}

TEST_F(BrowseSites, WithoutASecretStoreTheSiteIsKeptWithoutItsPasswordAndTheUserIsTold) {
  test::WithoutSecretService();
  AnswerNextDialog([&](QWidget &dialog) { TypeSite(dialog, "No store"); });
  ASSERT_TRUE(AskedAndOpened()) << Status();
  EXPECT_TRUE(Status().starts_with("The site No store was kept without its password")) << Status();
  EXPECT_FALSE(window.DetailsText().isEmpty()); // the store's own reason
  const std::optional<Site> kept = SiteList().Find("No store");
  ASSERT_TRUE(kept);
  EXPECT_FALSE(kept->KeepPassword);
  EXPECT_EQ(FileText(SiteList::FileName()).find(test::kBrowsePassword), std::string::npos);
  EXPECT_EQ(CurrentPath(), "/pub"); // the session itself went on
}

// The protocol is kept with the site and chosen again with it; a site kept by an earlier
// version, which wrote no protocol, stays FTP.
TEST_F(BrowseSites, ASiteKeepsItsProtocolAndOneKeptBeforeThereWasAChoiceIsFTP) {
  {
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, "ftpbrowse", "sites");
    earlier.beginWriteArray("sites", 1);
    earlier.setArrayIndex(0);
    earlier.setValue("name", "Earlier");
    earlier.setValue("host", "ftp.example.org");
    earlier.setValue("port", 21);
    earlier.setValue("security", 1);
    earlier.endArray();
  }
  Site sftp;
  sftp.Name = "Shell";
  sftp.Host = "shell.example.org";
  sftp.Port = 2222;
  sftp.User = "anna";
  sftp.StartPath = "/srv";
  sftp.Protocol = qm::TRemoteProtocol::SFTP;
  sftp.KeyFiles = {"/home/anna/.ssh/id_shell", "/home/anna/keys/old key"};
  sftp.KnownHostsFile = "/home/anna/.ssh/shell_hosts";
  window.Sites().Save(sftp);

  const std::optional<Site> earlier = SiteList().Find("Earlier");
  ASSERT_TRUE(earlier);
  EXPECT_EQ(earlier->Protocol, qm::TRemoteProtocol::FTP);
  EXPECT_EQ(earlier->Security, qm::TFTPTLSMode::Required);
  // It has no SSH files of its own: the browser's count.
  EXPECT_TRUE(earlier->KeyFiles.empty());
  EXPECT_EQ(earlier->KnownHostsFile, "");
  qm::TSSHSettings browsers;
  browsers.KeyFiles = {"/keys/from the command line"};
  browsers.KnownHostsFile = "/etc/hosts_known";
  EXPECT_EQ(earlier->SSH(browsers), browsers);
  const std::optional<Site> kept = SiteList().Find("Shell");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Protocol, qm::TRemoteProtocol::SFTP);
  EXPECT_EQ(kept->KeyFiles, sftp.KeyFiles);
  EXPECT_EQ(kept->KnownHostsFile, sftp.KnownHostsFile);
  EXPECT_EQ(kept->SSH(browsers).KeyFiles, sftp.KeyFiles);
  EXPECT_EQ(kept->SSH(browsers).KnownHostsFile, sftp.KnownHostsFile);
  const FtpLocation location = kept->Location();
  EXPECT_EQ(location.Protocol, qm::TRemoteProtocol::SFTP);
  EXPECT_EQ(location.Host, "shell.example.org:2222");
  EXPECT_EQ(location.Path, "/srv");

  // Chosen in the dialog by keyboard, each site brings its protocol back.
  ConnectDialog dialog;
  dialog.SetSites(SiteList().Sites(), "Shell");
  dialog.show();
  EXPECT_EQ(dialog.SecurityBox()->currentText(), "SFTP (over SSH)");
  EXPECT_EQ(dialog.PortBox()->value(), 2222);
  std::string error;
  EXPECT_EQ(dialog.ChosenSite(error)->Protocol, qm::TRemoteProtocol::SFTP) << error;
  dialog.SiteBox()->setFocus();
  QTest::keyClick(dialog.SiteBox(), Qt::Key_Up);
  EXPECT_EQ(dialog.SiteBox()->currentText(), "Earlier");
  EXPECT_EQ(dialog.SecurityBox()->currentIndex(), 1);
  EXPECT_EQ(dialog.PortBox()->value(), 21);
  EXPECT_EQ(dialog.ChosenSite(error)->Protocol, qm::TRemoteProtocol::FTP) << error;

  // A site opened from an sftp:// address is kept as SFTP, on its port.
  std::string parseError;
  const Site opened =
      SiteOf(*ParseFtpUrl("sftp://anna@shell.example.org/srv", parseError), qm::TFTPTLSSettings());
  EXPECT_EQ(opened.Protocol, qm::TRemoteProtocol::SFTP);
  EXPECT_EQ(opened.Port, 22);
}

// A certificate trusted always is pinned in the site; a changed one is refused, both
// fingerprints shown, and nothing is asked or sent.
TEST_F(BrowseSites, ASiteWithAPinnedCertificateRefusesAnotherWithBothFingerprints) {
  qm::test::PyFtpdServer tlsServer("127.0.0.1", qm::test::ServerTLS::Explicit);
  Site site{"Pinned",
            "127.0.0.1",
            tlsServer.port(),
            qm::test::kWriteUser,
            qm::TFTPTLSMode::Required,
            "",
            std::string(64, 'b'),
            "",
            false};
  window.DirBox()->FTPThread()->SetTraceEnabled(true);
  window.OpenSite(site, qm::test::kWritePassword);
  ASSERT_TRUE(PumpUntil([&] { return Status().find("has changed") != std::string::npos; }))
      << Status();
  EXPECT_NE(Status().find("trusted is SHA-256 " + std::string(64, 'b')), std::string::npos);
  EXPECT_NE(Status().find("the server showed " + qm::test::ServerCertificates().Fingerprint),
            std::string::npos)
      << Status();
  EXPECT_EQ(qm::test::CommandsSince(*window.DirBox()->FTPThread()),
            std::vector<std::string>{"AUTH TLS"});
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

  // Trusting the server's certificate always pins it in the site, which then logs in.
  site.Fingerprint.clear();
  window.Sites().Save(site);
  AnswerNextDialog([&](QWidget &dialog) {
    QTest::mouseClick(dynamic_cast<CertificateDialog &>(dialog).TrustAlwaysButton(),
                      Qt::LeftButton);
  });
  window.OpenSite(site, qm::test::kWritePassword);
  ASSERT_TRUE(PumpUntil([&] { return Status().starts_with(qm::test::kWriteUser); })) << Status();
  EXPECT_EQ(SiteList().Find("Pinned")->Fingerprint, qm::test::ServerCertificates().Fingerprint);
}

} // namespace
} // namespace ftpbrowse
