// ftpbrowse [ftp[s]://[user@]host[:port][/path] | sftp://user@host[:port][/path] | SITE-NAME]
//           [--tls MODE] [--ca-file FILE] [--fingerprint SHA256] [--known-hosts FILE]
//           [--key FILE] [--local DIR] [--screenshot FILE]
// Browses an FTP or SFTP server; without an address it asks for one in the connect dialog. The
// password comes from FTPBROWSE_PASSWORD, a kept site's secret store entry or a prompt, never from
// the command line, where other users could read it in the process list.
#include "browserwindow.h"
#include "ftpurl.h"
#include "password.h"
#include "secretstore.h"
#include "sites.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr char kUsage[] =
    "usage: ftpbrowse [ftp[s]://[user@]host[:port][/path] | sftp://user@host[:port][/path]\n"
    "                 | SITE-NAME] [--tls MODE] [--ca-file FILE] [--fingerprint SHA256]\n"
    "                 [--known-hosts FILE] [--key FILE] [--local DIR] [--screenshot FILE]\n"
    "  Without an address a dialog asks for the server; SITE-NAME opens a kept site.\n"
    "  The password is read from FTPBROWSE_PASSWORD, or asked for; anonymous needs none,\n"
    "  and over SFTP it is asked for only when the server refuses the keys.\n"
    "  ftps://              TLS from the first byte (port 990 unless given)\n"
    "  --tls MODE           for ftp://: required (AUTH TLS, or no login), when-available,\n"
    "                       or off (the default)\n"
    "  --ca-file FILE       trust the certificate authorities in FILE (PEM), not the system's\n"
    "  --fingerprint SHA256 accept only the server certificate with this SHA-256 fingerprint\n"
    "                       (a self-signed server), whatever its issuer and names\n"
    "  sftp://              SFTP over SSH (port 22 unless given); host keys are checked\n"
    "                       against known_hosts, an unknown one is shown and asked about\n"
    "  --known-hosts FILE   for sftp://: the known_hosts file (else ~/.ssh/known_hosts)\n"
    "  --key FILE           for sftp://: log in with this private key (may be repeated),\n"
    "                       after the SSH agent's keys\n"
    "  --local DIR          show DIR in the local pane (else the folder started in)\n"
    "  --screenshot FILE  write a PNG of the window after the first listing, then quit\n"
    "                     (for machines without a display)\n";
// The longest the screenshot waits for the first listing before it shows what there is.
constexpr int kScreenshotBoundMs = 60000;

struct Arguments {
  std::string Url;
  std::string Screenshot;
  std::string LocalDirectory;
  qm::TFTPTLSSettings TLS;
  qm::TSSHSettings SSH;
};

std::optional<qm::TFTPTLSMode> TLSModeNamed(const std::string &name) {
  const std::pair<const char *, qm::TFTPTLSMode> modes[] = {
      {"off", qm::TFTPTLSMode::Off},
      {"required", qm::TFTPTLSMode::Required},
      {"when-available", qm::TFTPTLSMode::WhenAvailable},
  };
  for (const auto &[word, mode] : modes)
    if (name == word)
      return mode;
  return std::nullopt;
}

std::optional<Arguments> ReadArguments(const std::vector<std::string> &words) {
  Arguments arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool valueFollows = i + 1 < words.size();
    if (words[i] == "--screenshot" && valueFollows)
      arguments.Screenshot = words[++i];
    else if (words[i] == "--local" && valueFollows)
      arguments.LocalDirectory = words[++i];
    else if (words[i] == "--ca-file" && valueFollows)
      arguments.TLS.CAFile = words[++i];
    else if (words[i] == "--fingerprint" && valueFollows)
      arguments.TLS.Fingerprint = words[++i];
    else if (words[i] == "--known-hosts" && valueFollows)
      arguments.SSH.KnownHostsFile = words[++i];
    else if (words[i] == "--key" && valueFollows)
      arguments.SSH.KeyFiles.push_back(words[++i]);
    else if (words[i] == "--tls" && valueFollows) {
      const std::optional<qm::TFTPTLSMode> mode = TLSModeNamed(words[++i]);
      if (!mode)
        return std::nullopt;
      arguments.TLS.Mode = *mode;
    } else if (arguments.Url.empty() && !words[i].starts_with("-"))
      arguments.Url = words[i];
    else
      return std::nullopt;
  }
  // A screenshot is taken without anyone to answer the dialog.
  if (arguments.Url.empty() && !arguments.Screenshot.empty())
    return std::nullopt;
  return arguments;
}

bool HasDisplay() {
  for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char *value = std::getenv(variable);
    if (value && *value)
      return true;
  }
  return false;
}

int Fail(const std::string &message, int status = 2) {
  std::fprintf(stderr, "ftpbrowse: %s\n", message.c_str());
  return status;
}

// Writes the window to file once it has settled after the first listing (or after the bound),
// then quits: with status 1 when the file could not be written.
void ArrangeScreenshot(ftpbrowse::BrowserWindow &window, const std::string &file) {
  window.AskOnFailure = false; // nobody is there to answer
  const auto shoot = [&window, file] {
    // Said before the picture is taken: a start-up benchmark times the first listing by it.
    std::printf("ftpbrowse: %s\n", window.StatusText().toStdString().c_str());
    std::fflush(stdout);
    if (!window.grab().save(QString::fromStdString(file), "PNG")) {
      Fail("could not write " + file);
      QApplication::exit(1);
      return;
    }
    std::printf("ftpbrowse: wrote %s\n", file.c_str());
    QApplication::quit();
  };
  // After the hand-over has ended and the window has painted its last state.
  window.OnSettled = [shoot] { QTimer::singleShot(0, shoot); };
  QTimer::singleShot(kScreenshotBoundMs, shoot);
}

// The password to log in with first. SSH tries keys first (the agent's, --key), so over SFTP
// nothing is asked before the server has refused them: the window asks then.
std::optional<std::string> FirstPassword(qm::TRemoteProtocol protocol, const std::string &user,
                                         const std::string &host, bool mayAsk) {
  if (protocol == qm::TRemoteProtocol::SFTP &&
      !qEnvironmentVariableIsSet(ftpbrowse::kPasswordVariable))
    return std::string();
  return ftpbrowse::ObtainPassword(user, host, mayAsk);
}

std::string NoPassword(const std::string &user) {
  return std::string("no password for ") + user + "; set " + ftpbrowse::kPasswordVariable;
}

// Opens the kept site the argument names, with the password the secret store keeps for it
// (or from the environment, or asked for).
int OpenSite(ftpbrowse::BrowserWindow &window, const Arguments &arguments) {
  const std::optional<ftpbrowse::Site> site = window.Sites().Find(arguments.Url);
  if (!site)
    return Fail("no site is named \"" + arguments.Url + "\" (kept in " +
                ftpbrowse::SiteList::FileName() + "), and it is no ftp:// or sftp:// address");
  const bool screenshot = !arguments.Screenshot.empty();
  std::optional<std::string> password;
  if (site->KeepPassword && !qEnvironmentVariableIsSet(ftpbrowse::kPasswordVariable)) {
    std::string error;
    password = ftpbrowse::secretstore::Read(site->Name, error);
    if (!password)
      std::fprintf(stderr, "ftpbrowse: the secret store gave no password for %s (%s)\n",
                   site->Name.c_str(), error.c_str());
  }
  if (!password)
    password = FirstPassword(site->Protocol, site->User,
                             ftpbrowse::HostSetting(site->Host, site->Port), !screenshot);
  if (!password)
    return Fail(NoPassword(site->User));
  if (screenshot)
    ArrangeScreenshot(window, arguments.Screenshot);
  window.OpenSite(
      *site, *password); // before show: the login goes out while the window is shown and painted
  window.show();
  return QApplication::exec();
}

} // namespace

int main(int argc, char **argv) {
  const std::optional<Arguments> arguments =
      ReadArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!arguments) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const bool screenshot = !arguments->Screenshot.empty();
  if (!HasDisplay()) {
    if (!screenshot)
      return Fail("no display found; run with --screenshot FILE to write a picture of the "
                  "window instead");
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QApplication application(argc, argv);

  ftpbrowse::BrowserWindow window;
  window.FitToScreen(QSize(960, 600));
  window.SetTLS(arguments->TLS);
  window.SetSSH(arguments->SSH);
  if (!arguments->LocalDirectory.empty())
    window.SetLocalDirectory(arguments->LocalDirectory);
  if (arguments->Url.empty()) {
    window.show();
    if (!window.AskAndOpen())
      return 0;
    return application.exec();
  }
  if (arguments->Url.find("://") == std::string::npos)
    return OpenSite(window, *arguments);
  std::string error;
  std::optional<ftpbrowse::FtpLocation> location = ftpbrowse::ParseFtpUrl(arguments->Url, error);
  if (!location)
    return Fail(error);
  if (location->TLS == qm::TFTPTLSMode::Off && location->Protocol == qm::TRemoteProtocol::FTP)
    location->TLS = arguments->TLS.Mode;
  const std::optional<std::string> password =
      FirstPassword(location->Protocol, location->User, location->Host, !screenshot);
  if (!password)
    return Fail(NoPassword(location->User));

  if (screenshot)
    ArrangeScreenshot(window, arguments->Screenshot);
  window.Open(*location,
              *password); // before show: the login goes out while the window is shown and painted
  window.show();
  return application.exec();
}
