// The program as a user starts it: the address it refuses, the screenshot it writes without a
// display, the password that never shows in what it prints, and the README's main command.
#include "bundledserver.h"

#include "fixtures/ports.h"
#include "fixtures/pyftpdserver.h"
#include "fixtures/sshserver.h"
#include "fixtures/testcertificates.h"

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

struct Outcome {
  int status = -1;
  std::string output; // standard output and error
};

Outcome Run(const QString &program, const QStringList &arguments,
            const QProcessEnvironment &environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(program, arguments);
  Outcome run;
  if (!process.waitForFinished(120000)) {
    process.kill();
    process.waitForFinished();
    return run;
  }
  run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  run.output = process.readAll().toStdString();
  return run;
}

Outcome RunBrowser(const QStringList &arguments, const QProcessEnvironment &environment) {
  return Run(QM_FTPBROWSE, arguments, environment);
}

// The README's command that opens the browser on its sample server.
Outcome RunBrowseScript(const QProcessEnvironment &environment) {
  return Run("/bin/bash", {QM_BROWSE_SCRIPT}, environment);
}

// The environment of a machine without a display. A thread-sanitizer build of the program
// gets the suppressions of the Qt it cannot see into; other builds ignore them.
QProcessEnvironment Headless() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(variable);
  environment.insert("TSAN_OPTIONS", "suppressions=" QM_PROGRAM_TSAN_SUPPRESSIONS);
  return environment;
}

TEST(BrowseCommandLine, RefusesBadInputWithAReasonBeforeConnecting) {
  const struct {
    QStringList arguments;
    const char *message;
  } cases[] = {
      {{}, "no display found"},
      {{"--screenshot"}, "usage: ftpbrowse"},
      {{"--screenshot", "x.png"}, "usage: ftpbrowse"},
      {{"ftp://a", "ftp://b"}, "usage: ftpbrowse"},
      {{"ftp://anna:secret@example.org", "--screenshot", "x.png"}, "password in the address"},
      {{"ftp://example.org:99999", "--screenshot", "x.png"}, "no valid host"},
      {{"ftp://example.org"}, "no display found"},
      {{"ftp://anna@127.0.0.1:1", "--screenshot", "x.png"}, "set FTPBROWSE_PASSWORD"},
      {{"ftp://example.org", "--tls", "sometimes", "--screenshot", "x.png"}, "usage: ftpbrowse"},
      {{"sftp://example.org", "--screenshot", "x.png"}, "names the user"},
      {{"sftp://anna:secret@example.org", "--screenshot", "x.png"}, "password in the address"},
      {{"sftp://anna@example.org", "--key"}, "usage: ftpbrowse"},
  };
  for (const auto &c : cases) {
    const Outcome run = RunBrowser(c.arguments, Headless());
    EXPECT_EQ(run.status, 2) << c.message << "\n" << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("secret"), std::string::npos) << run.output;
  }
}

TEST(BrowseCommandLine, WritesAScreenshotAfterTheFirstListingWithoutADisplay) {
  test::BundledServer server;
  QTemporaryDir dir;
  const QString shot = dir.filePath("window.png");
  QProcessEnvironment environment = Headless();
  environment.insert("FTPBROWSE_PASSWORD", test::kBrowsePassword);
  const Outcome run = RunBrowser(
      {QString::fromStdString("ftp://browse@" + server.host() + "/pub"), "--screenshot", shot},
      environment);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("browse@" + server.host() + "  /pub"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find(test::kBrowsePassword), std::string::npos) << run.output;
  const QImage image(shot);
  EXPECT_FALSE(image.isNull());
  EXPECT_GE(image.width(), 600);
}

// The screenshot's status line shows the listing of a server that demands TLS, or why its
// certificate was refused.
TEST(BrowseCommandLine, BrowsesOverTLSWithACAFileAndRefusesAnotherPin) {
  qm::test::PyFtpdServer server("127.0.0.1", qm::test::ServerTLS::Explicit);
  server.MakeDir("pub");
  const qm::test::TestCertificates &certificates = qm::test::ServerCertificates();
  QTemporaryDir dir;
  const QString shot = dir.filePath("window.png");
  QProcessEnvironment environment = Headless();
  environment.insert("FTPBROWSE_PASSWORD", qm::test::kWritePassword);
  const QString url =
      QString::fromStdString(std::string("ftp://") + qm::test::kWriteUser + "@" + server.host());
  const QString ca = QString::fromStdString(certificates.CAFile);
  const struct {
    QStringList arguments;
    std::string shown;
  } cases[] = {
      {{url + "/pub", "--tls", "required", "--ca-file", ca},
       std::string(qm::test::kWriteUser) + "@" + server.host() + "  /pub"},
      {{url, "--tls", "when-available", "--fingerprint", QString(64, '0')},
       "trusted is SHA-256 " + std::string(64, '0') + ", the server showed " +
           certificates.Fingerprint},
  };
  for (const auto &c : cases) {
    const Outcome run = RunBrowser(c.arguments + QStringList{"--screenshot", shot}, environment);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(qm::test::kWritePassword), std::string::npos) << run.output;
  }
}

// Over SFTP the program logs in by the key given, without asking for a password, once the
// known_hosts file given holds the server's key; an unknown key is refused before any login,
// its fingerprint in the status line.
TEST(BrowseCommandLine, BrowsesSFTPByKeyWithTheKnownHostsGivenAndRefusesAnUnknownKey) {
  qm::test::SshServer server;
  server.MakeDir("pub");
  QTemporaryDir dir;
  const QString shot = dir.filePath("window.png");
  const std::string known = dir.filePath("known_hosts").toStdString();
  const std::string pub = std::filesystem::canonical(server.root()).string() + "/pub";
  const std::string where = server.user() + "@127.0.0.1:" + std::to_string(server.port());
  const QStringList arguments{QString::fromStdString("sftp://" + where + pub),
                              "--known-hosts",
                              QString::fromStdString(known),
                              "--key",
                              QString::fromStdString(server.UserKeyFile()),
                              "--screenshot",
                              shot};
  QProcessEnvironment environment = Headless();
  environment.remove("SSH_AUTH_SOCK");
  std::ofstream(known) << server.KnownHostsLine() << "\n";
  Outcome run = RunBrowser(arguments, environment);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find(where + "  " + pub + "  ("), std::string::npos) << run.output;

  const std::size_t logged = server.Log().size();
  std::ofstream(known, std::ios::trunc).flush();
  run = RunBrowser(arguments, environment);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("is not known (" + server.HostKeyType() + " " +
                            server.HostKeyFingerprint() + "): nothing was sent"),
            std::string::npos)
      << run.output;
  const std::string since = server.Log().substr(logged);
  for (const char *word : {"Accepted ", "Failed ", "Postponed "})
    EXPECT_EQ(since.find(word), std::string::npos) << since;
}

} // namespace
} // namespace ftpbrowse

namespace ftpbrowse {
namespace {

TEST(BrowseMainCommand, StartsTheSampleServerShowsItAndStopsItWhenTheBrowserEnds) {
  QTemporaryDir dir;
  const QString shot = dir.filePath("main.png");
  QProcessEnvironment environment = Headless();
  environment.insert("FTPBROWSE", QM_FTPBROWSE);
  environment.insert("SCREENSHOT", shot);
  const Outcome run = RunBrowseScript(environment);
  const std::string &output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_FALSE(QImage(shot).isNull()) << output;
  const std::string marker = "Sample FTP server at ftp://browse@127.0.0.1:";
  const std::size_t at = output.find(marker);
  ASSERT_NE(at, std::string::npos) << output;
  const int port = std::stoi(output.substr(at + marker.size()));
  EXPECT_NE(output.find("browse@127.0.0.1:" + std::to_string(port) + "  /  ("), std::string::npos)
      << output;
  EXPECT_FALSE(qm::test::PortAnswers("127.0.0.1", std::uint16_t(port))); // the server is gone
}

// Without a display and without SCREENSHOT, the picture goes into the build directory, never
// the checkout; the address, user and password of the run are printed for Connect....
TEST(BrowseMainCommand, PrintsHowToConnectAndKeepsTheScreenshotInTheBuildDirectory) {
  QTemporaryDir build;
  QProcessEnvironment environment = Headless();
  environment.insert("FTPBROWSE", QM_FTPBROWSE);
  environment.insert("BUILD_DIR", build.path());
  const Outcome run = RunBrowseScript(environment);
  const std::string &output = run.output;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_FALSE(QImage(build.filePath("ftpbrowse-screenshot.png")).isNull()) << output;
  const std::string connect = "host 127.0.0.1, port ";
  const std::size_t at = output.find(connect);
  ASSERT_NE(at, std::string::npos) << output;
  const std::string port = std::to_string(std::stoi(output.substr(at + connect.size())));
  const std::string user = connect + port + ", user browse, password ";
  ASSERT_EQ(output.compare(at, user.size(), user), 0) << output;
  const std::size_t passwordEnd = output.find('\n', at + user.size());
  EXPECT_GE(passwordEnd - (at + user.size()), 20u) << output; // the run's own, not empty
  EXPECT_NE(output.find("ftp://browse@127.0.0.1:" + port + "/"), std::string::npos);
  EXPECT_FALSE(QFileInfo::exists(
      QString(QM_BROWSE_SCRIPT).replace("browse.sh", "ftpbrowse-screenshot.png")));
}

} // namespace
} // namespace ftpbrowse
