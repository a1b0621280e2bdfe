// The window's connection as a user meets it, against real servers: a refused password asked
// again, an unknown certificate shown and trusted or not (nothing sent before the answer), the
// padlock, the log, and a connection that comes back after the server went away.
#include "certificatedialog.h"
#include "windowfixture.h"

#include "fixtures/testcertificates.h"
#include "ftpworker/dirthread.h"
#include "support/boxlines.h"
#include "support/realservers.h"
#include "support/transcript.h"

#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

using qm::test::ServerKind;

// The texts of a dialog's labels, one after the other.
std::string LabelTexts(const QWidget &dialog) {
  std::string texts;
  for (const QLabel *label : dialog.findChildren<QLabel *>())
    texts += label->text().toStdString() + "\n";
  return texts;
}

std::vector<std::string> CommandsSent(const BrowserWindow &window) {
  return qm::test::CommandsSince(*window.DirBox()->FTPThread());
}

TEST_F(BrowseWindow, ARefusedPasswordIsAskedForAgainNamingTheHostAndTheRightOneLogsIn) {
  std::string question;
  AnswerNextDialog([&](QWidget &dialog) {
    question = LabelTexts(dialog);
    TypeAndEnter(dialog, test::kBrowsePassword);
  });
  ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, "/pub"}, "not-it-4711"));
  ASSERT_TRUE(PumpUntil([&] { return answered == 1 && Status().starts_with("browse@"); }))
      << Status();
  EXPECT_NE(question.find(server->host() + " refused the password"), std::string::npos) << question;
  EXPECT_NE(question.find("Password for browse on " + server->host()), std::string::npos);
  EXPECT_EQ(CurrentPath(), "/pub"); // and then where it was asked to go
  EXPECT_EQ(window.DirBox()->GetPassword(), test::kBrowsePassword);
}

TEST_F(BrowseWindow, APlainSessionShowsNoPadlockAndTheLogShowsTheCommandsWithoutThePassword) {
  ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, ""}, test::kBrowsePassword));
  EXPECT_EQ(window.SecurityText(), "Not encrypted");
  ASSERT_TRUE(PumpUntil([&] { return window.LogText().contains("> LIST"); }));
  const QString log = window.LogText();
  EXPECT_TRUE(log.contains("> USER browse")) << log.toStdString();
  EXPECT_TRUE(log.contains("> PASS ****"));
  EXPECT_TRUE(log.contains("< 230"));
  EXPECT_FALSE(log.contains(test::kBrowsePassword));
  // The pane docks beside the window and its text can be copied.
  EXPECT_EQ(window.dockWidgetArea(window.LogPane()), Qt::BottomDockWidgetArea);
  EXPECT_TRUE(window.LogPane()->features().testFlag(QDockWidget::DockWidgetMovable));
  QTest::mouseClick(window.CopyLogButton(), Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), window.LogText());
}

// "When available" on a server without TLS: the session goes on in plain FTP and says so in
// the status line, beside the padlock's place and in the log, at every login.
TEST_F(BrowseWindow, AFallBackToPlainFTPIsShownEveryTime) {
  FtpLocation location{server->host(), test::kBrowseUser, ""};
  location.TLS = qm::TFTPTLSMode::WhenAvailable;
  for (int login = 1; login <= 2; ++login) {
    ASSERT_TRUE(Opened(location, test::kBrowsePassword));
    EXPECT_TRUE(Status().ends_with("not encrypted: the server refused TLS")) << Status();
    EXPECT_TRUE(window.SecurityText().contains("Not encrypted (TLS refused)"));
    ASSERT_TRUE(PumpUntil([&] {
      return window.LogText().count(" refused TLS: this session is plain FTP") == login;
    })) << window.LogText().toStdString();
    ASSERT_TRUE(Opened({server->host(), test::kBrowseUser, ""}, test::kBrowsePassword));
    EXPECT_EQ(window.SecurityText(), "Not encrypted"); // plain as asked: no warning
  }
  EXPECT_EQ(window.LogText().count("* TLS refused: plain FTP"), 2);
}

// After the server went away, the next command that needs it logs in again, goes back to the
// directory the user was in and does what was asked; while the server is away the status
// line says why, and the window keeps where it was.
TEST_F(BrowseWindow, ADoubleClickAfterTheServerWentAwayConnectsAgainAndGoesOnFromThere) {
  auto restartable = std::make_unique<test::BundledServer>();
  const std::uint16_t port = restartable->port();
  ASSERT_TRUE(Opened({restartable->host(), test::kBrowseUser, "/pub"}, test::kBrowsePassword));
  ASSERT_EQ(CurrentPath(), "/pub");
  restartable->Stop();

  qm::test::DoubleClickLine(*window.DirBox(), DirLine("linux"));
  ASSERT_TRUE(PumpUntil([&] { return Status().starts_with("No FTP server answers"); })) << Status();
  EXPECT_EQ(CurrentPath(), "/pub");

  restartable = std::make_unique<test::BundledServer>(port);
  window.DirBox()->FTPThread()->SetTraceEnabled(true);
  const std::size_t before = window.DirBox()->FTPThread()->Trace().size();
  settled = 0;
  qm::test::DoubleClickLine(*window.DirBox(), DirLine("linux"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(CurrentPath(), "/pub/linux") << Status();
  EXPECT_TRUE(Status().starts_with("browse@")) << Status();
  const std::vector<std::string> commands =
      qm::test::CommandsSince(*window.DirBox()->FTPThread(), before);
  // Logged in again, back in /pub before anything relative, then the step into linux.
  const auto cwdPub = std::find(commands.begin(), commands.end(), "CWD /pub");
  ASSERT_NE(cwdPub, commands.end()) << testing::PrintToString(commands);
  EXPECT_LT(std::find(commands.begin(), commands.end(), "PASS ****"), cwdPub);
  EXPECT_NE(std::find(cwdPub, commands.end(), "CWD /pub/linux"), commands.end())
      << testing::PrintToString(commands);
}

// The certificate prompt over explicit TLS, with each real server.
class BrowseCertificateTest : public BrowseWindow, public testing::WithParamInterface<ServerKind> {
protected:
  void SetUp() override {
    BrowseWindow::SetUp();
    try {
      tlsServer = qm::test::StartServer(GetParam(), qm::test::ServerTLS::Explicit);
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    window.DirBox()->FTPThread()->SetTraceEnabled(true);
  }
  FtpLocation Secured() const {
    FtpLocation location{tlsServer->host(), qm::test::kWriteUser, ""};
    location.TLS = qm::TFTPTLSMode::Required;
    return location;
  }
  // Opens the server and answers the certificate prompt by clicking the button chosen;
  // what the prompt showed and the commands sent while it was open.
  void OpenAndAnswer(QPushButton *(CertificateDialog::*button)() const) {
    AnswerNextDialog([&, button](QWidget &dialog) {
      shown = LabelTexts(dialog);
      sentWhileAsking = CommandsSent(window);
      auto *prompt = dynamic_cast<CertificateDialog *>(&dialog);
      ASSERT_TRUE(prompt);
      QTest::mouseClick((prompt->*button)(), Qt::LeftButton);
    });
    window.Open(Secured(), qm::test::kWritePassword);
    ASSERT_TRUE(PumpUntil([&] { return answered == 1; })) << Status();
  }

  std::unique_ptr<qm::test::RealFtpServer> tlsServer;
  std::string shown;
  std::vector<std::string> sentWhileAsking;
};

TEST_P(BrowseCertificateTest, AnUnknownCertificateIsShownAndTrustedOnceAfterNothingWasSent) {
  settled = 0;
  OpenAndAnswer(&CertificateDialog::TrustOnceButton);
  const std::string fingerprint = qm::test::ServerCertificates().Fingerprint;
  for (const std::string &part :
       {std::string("Subject:"), std::string("Issuer:"), std::string("Valid from:"),
        std::string("Valid until:"), fingerprint, std::string("CN=")})
    EXPECT_NE(shown.find(part), std::string::npos) << part << " in\n" << shown;
  EXPECT_EQ(sentWhileAsking, std::vector<std::string>{"AUTH TLS"});
  ASSERT_TRUE(PumpUntil([&] { return Status().starts_with(qm::test::kWriteUser); })) << Status();
  EXPECT_TRUE(window.SecurityText().contains("TLSv1.")) << window.SecurityText().toStdString();
  EXPECT_TRUE(window.SecurityText().contains("data protected"));
  EXPECT_EQ(window.DirBox()->GetTLS().Fingerprint, fingerprint);
  EXPECT_TRUE(window.Sites().Sites().empty()); // trusted once: kept nowhere
}

TEST_P(BrowseCertificateTest, CancelSendsNothingMoreAndSaysTheCertificateIsNotTrusted) {
  OpenAndAnswer(&CertificateDialog::CancelButton);
  EXPECT_EQ(sentWhileAsking, std::vector<std::string>{"AUTH TLS"});
  for (int pass = 0; pass < 20; ++pass)
    QTest::qWait(10); // anything the window would still do
  EXPECT_EQ(CommandsSent(window), std::vector<std::string>{"AUTH TLS"});
  EXPECT_TRUE(Status().starts_with("The certificate of " + tlsServer->host() + " is not trusted"))
      << Status();
  EXPECT_EQ(window.SecurityText(), "");
}

// Trusted always, an address becomes a site named by its host with the certificate pinned,
// which the next connection takes without asking.
TEST_P(BrowseCertificateTest, TrustedAlwaysTheCertificateIsPinnedInTheSiteAndNotAskedForAgain) {
  OpenAndAnswer(&CertificateDialog::TrustAlwaysButton);
  ASSERT_TRUE(PumpUntil([&] { return Status().starts_with(qm::test::kWriteUser); })) << Status();
  const std::optional<Site> site = window.Sites().Find(tlsServer->host());
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Fingerprint, qm::test::ServerCertificates().Fingerprint);
  EXPECT_EQ(site->Host, "127.0.0.1");
  EXPECT_EQ(site->Port, tlsServer->port());
  EXPECT_EQ(site->Security, qm::TFTPTLSMode::Required);

  ASSERT_TRUE(Opened({server->host(), "anonymous", ""}, "guest@example.org")); // elsewhere
  const std::size_t mark = window.DirBox()->FTPThread()->Trace().size();
  window.OpenSite(*site, qm::test::kWritePassword);
  ASSERT_TRUE(PumpUntil([&] {
    return QApplication::activeModalWidget() != nullptr ||
           Status().starts_with(qm::test::kWriteUser + std::string("@"));
  }));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(answered, 1); // the first prompt only
  const std::vector<std::string> commands =
      qm::test::CommandsSince(*window.DirBox()->FTPThread(), mark);
  EXPECT_NE(std::find(commands.begin(), commands.end(), "PROT P"), commands.end());
}

INSTANTIATE_TEST_SUITE_P(BothServers, BrowseCertificateTest, qm::test::BothServers(),
                         qm::test::KindName);

} // namespace
} // namespace ftpbrowse
