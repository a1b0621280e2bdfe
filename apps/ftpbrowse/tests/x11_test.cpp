// The connect dialog, the certificate prompt and the other questions as a user meets them on a
// desktop: in a real X server, typed into and answered with the keyboard through the X server,
// against each real server.
#include "browserwindow.h"
#include "certificatedialog.h"
#include "conflictdialog.h"
#include "connectdialog.h"
#include "filecommands.h"
#include "hostkeydialog.h"
#include "screenshot.h"
#include "transferlist.h"
#include "xdisplay.h"

#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "fixtures/testcertificates.h"
#include "ftpworker/dirthread.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "support/dragdrop.h"
#include "support/patternfile.h"
#include "support/pump.h"
#include "support/realservers.h"
#include "support/transcript.h"
#include "transfer/localfiles.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

using qm::test::PumpUntil;
using qm::test::ServerKind;

constexpr int kPollMs = 20;

// Runs answer on the next dialog of type Dialog once it is up, shown and holding the
// keyboard's focus: inside its own event loop, as a user answers a modal dialog.
template <typename Dialog> void WhenShown(QObject &owner, std::function<void(Dialog &)> answer) {
  auto *poll = new QTimer(&owner);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
      return;
    poll->stop();
    poll->deleteLater();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    answer(*dialog);
  });
  poll->start(kPollMs);
}

std::string Labels(const QWidget &dialog) {
  std::string texts;
  for (const QLabel *label : dialog.findChildren<QLabel *>())
    texts += label->text().toStdString() + "\n";
  return texts;
}

class BrowseOnADesktop : public testing::TestWithParam<ServerKind> {};

TEST_P(BrowseOnADesktop, TheConnectDialogIsTypedIntoAndTheCertificateIsTrustedByKeyboard) {
  std::unique_ptr<qm::test::RealFtpServer> server;
  try {
    server = qm::test::StartServer(GetParam(), qm::test::ServerTLS::Explicit);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  server->MakeDir("typed");
  BrowserWindow window;
  window.resize(900, 600);
  qm::TFTPTLSSettings tls;
  tls.Mode = qm::TFTPTLSMode::Required; // as --tls required gives it
  window.SetTLS(tls);
  window.DirBox()->FTPThread()->SetTraceEnabled(true);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The site name first, then the host as an address with its user and port, which leaving
  // the field takes apart; on to the password, and Enter.
  bool typed = false;
  WhenShown<ConnectDialog>(window, [&](ConnectDialog &connect) {
    const std::string address = std::string("ftp://") + qm::test::kWriteUser +
                                "@127.0.0.1:" + std::to_string(server->port());
    EXPECT_TRUE(test::XInput({"key", "Tab"}));
    EXPECT_TRUE(test::XInput({"type", "--delay", "5", address}));
    EXPECT_TRUE(test::XInput({"key", "Tab"}));
    EXPECT_TRUE(PumpUntil([&] { return connect.PortBox()->value() == server->port(); }))
        << connect.HostEdit()->text().toStdString();
    EXPECT_EQ(connect.HostEdit()->text(), "127.0.0.1");
    EXPECT_EQ(connect.UserEdit()->text().toStdString(), qm::test::kWriteUser);
    EXPECT_TRUE(test::XInput({"key", "Tab", "Tab"}));
    EXPECT_TRUE(test::XInput({"type", "--delay", "5", qm::test::kWritePassword}));
    EXPECT_TRUE(PumpUntil([&] { return connect.Password() == qm::test::kWritePassword; }));
    EXPECT_TRUE(test::XInput({"key", "Return"}));
    typed = true;
  });
  bool trusted = false;
  WhenShown<CertificateDialog>(window, [&](CertificateDialog &prompt) {
    EXPECT_NE(Labels(prompt).find(qm::test::ServerCertificates().Fingerprint), std::string::npos)
        << Labels(prompt);
    EXPECT_EQ(qm::test::CommandsSince(*window.DirBox()->FTPThread()),
              std::vector<std::string>{"AUTH TLS"});
    // Enter alone would cancel; the mnemonic trusts once.
    EXPECT_TRUE(test::XInput({"key", "alt+o"}));
    trusted = true;
  });
  bool opened = false;
  QTimer::singleShot(0, &window, [&] { opened = window.AskAndOpen(); });
  ASSERT_TRUE(PumpUntil([&] {
    return typed && trusted && opened && window.StatusText().startsWith(qm::test::kWriteUser);
  })) << window.StatusText().toStdString();
  EXPECT_TRUE(window.SecurityText().contains("TLSv1.")) << window.SecurityText().toStdString();
  EXPECT_TRUE(window.SecurityText().contains("data protected"));
  EXPECT_NE(window.DirBox()->IndexOf("typed"), -1);
}

INSTANTIATE_TEST_SUITE_P(BothServers, BrowseOnADesktop, qm::test::BothServers(),
                         qm::test::KindName);

// An sftp:// address typed into the Host field chooses SFTP and its port; the unknown host key
// is asked about before anything is sent, and accepted always by its mnemonic.
TEST(BrowseSFTPOnADesktop, AnSftpAddressIsTypedAndTheHostKeyIsAcceptedByKeyboard) {
  std::unique_ptr<qm::test::SshServer> server;
  try {
    server = std::make_unique<qm::test::SshServer>();
  } catch (const std::exception &error) {
    FAIL() << "sshd did not start: " << error.what();
  }
  server->MakeDir("typed");
  qm::test::TempDir home("ftpbrowse-x-sftp");
  qm::TSSHSettings ssh;
  ssh.KnownHostsFile = home.path() + "/known_hosts";
  ssh.KeyFiles = {server->UserKeyFile()};
  ssh.UseAgent = false;
  const std::string root = std::filesystem::canonical(server->root()).string();
  BrowserWindow window;
  window.resize(900, 600);
  window.SetSSH(ssh);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  bool typed = false;
  WhenShown<ConnectDialog>(window, [&](ConnectDialog &connect) {
    const std::string address =
        "sftp://" + server->user() + "@127.0.0.1:" + std::to_string(server->port()) + root;
    EXPECT_TRUE(test::XInput({"key", "Tab"}));
    EXPECT_TRUE(test::XInput({"type", "--delay", "5", address}));
    EXPECT_TRUE(test::XInput({"key", "Tab"}));
    EXPECT_TRUE(PumpUntil([&] { return connect.PortBox()->value() == server->port(); }))
        << connect.HostEdit()->text().toStdString();
    EXPECT_EQ(connect.SecurityBox()->currentText(), "SFTP (over SSH)");
    EXPECT_EQ(connect.StartPathEdit()->text().toStdString(), root);
    EXPECT_TRUE(test::XInput({"key", "Return"}));
    typed = true;
  });
  bool accepted = false;
  WhenShown<HostKeyDialog>(window, [&](HostKeyDialog &prompt) {
    EXPECT_NE(Labels(prompt).find(server->HostKeyFingerprint()), std::string::npos)
        << Labels(prompt);
    EXPECT_FALSE(server->SawAuthentication()) << server->Log();
    EXPECT_TRUE(test::XInput({"key", "alt+a"}));
    accepted = true;
  });
  bool opened = false;
  QTimer::singleShot(0, &window, [&] { opened = window.AskAndOpen(); });
  ASSERT_TRUE(PumpUntil([&] {
    return typed && accepted && opened && window.DirBox()->IndexOf("typed") != -1;
  })) << window.StatusText().toStdString();
  EXPECT_TRUE(window.StatusText().startsWith(QString::fromStdString(server->user() + "@")))
      << window.StatusText().toStdString();
  std::ifstream knownHosts(ssh.KnownHostsFile);
  const std::string known{std::istreambuf_iterator<char>(knownHosts), {}};
  const std::string line = server->KnownHostsLine();
  EXPECT_NE(known.find(line.substr(line.find(' ') + 1)), std::string::npos) << known;
}

std::string Content(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

class TransfersOnADesktop : public testing::TestWithParam<ServerKind> {};

// Enter on a file whose local copy exists asks, with the keyboard's focus in the question;
// closing the window during a download asks again, and cancelling keeps the partial file.
TEST_P(TransfersOnADesktop, TheQuestionsTakeTheFocusAndAreAnsweredByKeyboard) {
  std::unique_ptr<qm::test::RealFtpServer> server;
  try {
    // Slow enough that the download still runs when the window is closed.
    server = qm::test::StartServer(GetParam(), qm::test::ServerTLS::None, 2 << 20);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  server->WriteFile("doc.txt", "new");
  qm::test::WritePatternFile(server->root() + "/slow.bin", 40 << 20, 3);
  qm::test::TempDir local("ftpbrowse-x-transfers");
  std::ofstream(local.path() + "/doc.txt") << "old";
  QApplication::setQuitOnLastWindowClosed(false);
  BrowserWindow window;
  window.resize(900, 600);
  window.LocalDirectories()->SetDirectory(local.path());
  int settled = 0;
  window.OnSettled = [&] { ++settled; };
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  window.Open({server->host(), qm::test::kWriteUser, ""}, qm::test::kWritePassword);
  ASSERT_TRUE(PumpUntil([&] { return settled > 0 && window.FileBox()->IndexOf("doc.txt") >= 0; }));
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  qm::TINetFileBx &files = *window.FileBox();
  files.setFocus();
  QTest::mouseClick(files.viewport(), Qt::LeftButton, Qt::NoModifier,
                    qm::test::RowPoint(files, files.IndexOf("doc.txt")));

  bool renamed = false;
  WhenShown<ConflictDialog>(window, [&](ConflictDialog &question) {
    // The keyboard's focus, once the window system's focus event has come, is on Skip.
    QWidget *skip = question.Button(qm::TConflictChoice::Skip);
    EXPECT_TRUE(PumpUntil([&] { return QApplication::focusWidget() == skip; }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                        : "none");
    Screenshot(question, "conflict-dialog-on-a-desktop");
    EXPECT_TRUE(test::XInput({"key", "alt+n"})); // Rename
    renamed = true;
  });
  EXPECT_TRUE(test::XInput({"key", "Return"}));
  ASSERT_TRUE(
      PumpUntil([&] { return renamed && Content(local.path() + "/doc (1).txt") == "new"; }));
  EXPECT_EQ(Content(local.path() + "/doc.txt"), "old");

  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  files.setFocus();
  QTest::mouseClick(files.viewport(), Qt::LeftButton, Qt::NoModifier,
                    qm::test::RowPoint(files, files.IndexOf("slow.bin")));
  EXPECT_TRUE(test::XInput({"key", "Return"}));
  qm::TTransferQueue &queue = window.DirBox()->Transfers();
  ASSERT_TRUE(PumpUntil([&] { return queue.Info(2).Progress.BytesDone > 0; }));
  bool cancelled = false;
  WhenShown<QMessageBox>(window, [&](QMessageBox &question) {
    EXPECT_TRUE(question.text().startsWith("1 transfer(s) are still under way"))
        << question.text().toStdString();
    Screenshot(question, "quit-question");
    EXPECT_TRUE(test::XInput({"key", "alt+c"})); // Cancel them and quit
    cancelled = true;
  });
  QTimer::singleShot(0, &window, [&] { window.close(); });
  ASSERT_TRUE(PumpUntil([&] { return cancelled && !window.isVisible(); }));
  EXPECT_EQ(queue.Info(2).State, qm::TTransferState::Cancelled);
  int partials = 0;
  for (const auto &entry : std::filesystem::directory_iterator(local.path()))
    partials += qm::IsPartialName(entry.path().filename().string());
  EXPECT_EQ(partials, 1);
}

INSTANTIATE_TEST_SUITE_P(BothServers, TransfersOnADesktop, qm::test::BothServers(),
                         qm::test::KindName);

// The host-key question as a user meets it: Enter alone and Escape refuse, only the mnemonics
// accept; a changed key shows both fingerprints and no key of the keyboard accepts it.
TEST(BrowseQuestionsOnADesktop, AHostKeyIsRefusedByEnterOrEscapeAndAcceptedOnlyByItsMnemonic) {
  qm::TSSHHostKey unknown;
  unknown.Host = "[127.0.0.1]:2222";
  unknown.Type = "ssh-ed25519";
  unknown.Fingerprint = "SHA256:uNiVGZ0aaGo3mS5T2bpR9w1lS1ttpr3M2Tp2r9Alb0k";
  unknown.State = qm::TSSHHostKeyState::Unknown;
  qm::TSSHHostKey changed = unknown;
  changed.State = qm::TSSHHostKeyState::Changed;
  changed.KnownFingerprint = "SHA256:kNoWn0rIgInAlKeY4thEhOsTiNkNoWnHoStS0Rigin";
  const struct {
    const qm::TSSHHostKey &key;
    const char *keys;
    HostKeyDialog::Answer answer;
  } cases[] = {
      {unknown, "Return", HostKeyDialog::Answer::Refuse},
      {unknown, "Escape", HostKeyDialog::Answer::Refuse},
      {unknown, "alt+o", HostKeyDialog::Answer::AcceptOnce},
      {unknown, "alt+a", HostKeyDialog::Answer::AcceptAlways},
      {changed, "alt+a alt+o Return", HostKeyDialog::Answer::Refuse},
  };
  QObject owner;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.keys);
    HostKeyDialog dialog("127.0.0.1:2222", c.key);
    WhenShown<HostKeyDialog>(owner, [&](HostKeyDialog &prompt) {
      const std::string labels = Labels(prompt);
      EXPECT_NE(labels.find("127.0.0.1:2222"), std::string::npos) << labels;
      EXPECT_NE(labels.find("ssh-ed25519"), std::string::npos) << labels;
      EXPECT_NE(labels.find(unknown.Fingerprint), std::string::npos) << labels;
      const bool isChanged = c.key.State == qm::TSSHHostKeyState::Changed;
      EXPECT_EQ(labels.find(changed.KnownFingerprint) != std::string::npos, isChanged) << labels;
      EXPECT_EQ(prompt.AcceptAlwaysButton() == nullptr, isChanged);
      if (isChanged)
        Screenshot(prompt, "host-key-changed");
      else if (c.answer == HostKeyDialog::Answer::AcceptAlways)
        Screenshot(prompt, "host-key-unknown");
      std::vector<std::string> command{"key", "--delay", "50"};
      for (const QString &key : QString(c.keys).split(' '))
        command.push_back(key.toStdString());
      EXPECT_TRUE(test::XInput(command));
    });
    dialog.exec();
    EXPECT_EQ(dialog.Chosen(), c.answer);
  }
}

TEST(BrowseQuestionsOnADesktop, EnterAloneAnswersNoAndOnlyTheMnemonicYes) {
  const struct {
    const char *key;
    bool yes;
  } cases[] = {{"Return", false}, {"alt+y", true}};
  QObject owner;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.key);
    WhenShown<QMessageBox>(owner, [&](QMessageBox &) {
      EXPECT_TRUE(test::XInput({"key", c.key}));
    });
    EXPECT_EQ(AskYesNo("Remove the directory /pub with everything in it?"), c.yes);
  }
}

// The program on the desktop at twice the scale: the window it opens, as its screenshot shows
// it in the screen's pixels, fits the screen (1280 x 900), where 960 x 600 at that scale would
// not.
TEST(BrowseWindowOnADesktop, TheWindowFitsTheScreenAtEveryScale) {
  QTemporaryDir dir;
  for (const char *scale : {"1", "2"}) {
    SCOPED_TRACE(scale);
    const QString shot = dir.filePath(QString("window-%1.png").arg(scale));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_SCALE_FACTOR", scale);
    environment.insert("TSAN_OPTIONS", "suppressions=" QM_PROGRAM_TSAN_SUPPRESSIONS);
    QProcess browser;
    browser.setProcessEnvironment(environment);
    browser.setProcessChannelMode(QProcess::MergedChannels);
    // Nothing answers on port 1: the window shows why, and the picture is taken.
    browser.start(QM_FTPBROWSE, {"ftp://anonymous@127.0.0.1:1/", "--screenshot", shot});
    ASSERT_TRUE(PumpUntil([&] { return browser.state() == QProcess::NotRunning; }));
    const QImage picture(shot);
    ASSERT_FALSE(picture.isNull()) << browser.readAll().toStdString();
    EXPECT_LE(picture.width(), 1280);
    EXPECT_LE(picture.height(), 900);
    if (std::string(scale) == "1") {
      EXPECT_EQ(picture.size(), QSize(960, 600)); // room enough for the size it prefers
    }
  }
}

} // namespace
} // namespace ftpbrowse
