// The connect dialog: what is typed into it becomes a location only when it is a valid address.
#include "connectdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace ftpbrowse {
namespace {

constexpr int kSFTPChoice = 4; // the protocol list's last choice

TEST(BrowseConnectDialog, TypedPartsBecomeALocationCheckedAsAnAddress) {
  const struct {
    const char *host;
    int port;
    const char *user;
    const char *expectedHost; // empty: refused
    const char *expectedUser;
  } cases[] = {
      {"ftp.example.org", 21, "anonymous", "ftp.example.org:21", "anonymous"},
      {" 127.0.0.1 ", 2121, "anna@home", "127.0.0.1:2121", "anna@home"},
      {"::1", 2121, "anna:x", "[::1]:2121", "anna:x"},
      {"", 21, "anonymous", "", ""},
      {"evil@example.org", 21, "anonymous", "", ""},
      {"example.org/pub", 21, "anonymous", "", ""},
      {"exa mple.org", 21, "anonymous", "", ""},
  };
  for (const auto &c : cases) {
    ConnectDialog dialog;
    QTest::keyClicks(dialog.HostEdit(), c.host);
    dialog.PortBox()->setValue(c.port);
    dialog.UserEdit()->selectAll();
    QTest::keyClicks(dialog.UserEdit(), c.user);
    QTest::keyClicks(dialog.PasswordEdit(), "typed secret");
    std::string error;
    const std::optional<FtpLocation> location = dialog.Location(error);
    if (!*c.expectedHost) {
      EXPECT_FALSE(location) << c.host;
      EXPECT_FALSE(error.empty()) << c.host;
      continue;
    }
    ASSERT_TRUE(location) << c.host << ": " << error;
    EXPECT_EQ(location->Host, c.expectedHost);
    EXPECT_EQ(location->User, c.expectedUser);
    EXPECT_EQ(location->Path, "");
    EXPECT_EQ(dialog.Password(), "typed secret");
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
  }
}

TEST(BrowseConnectDialog, TheChosenSecurityGoesWithTheLocationAndMovesTheUsualPort) {
  ConnectDialog dialog;
  dialog.SetTLSMode(qm::TFTPTLSMode::Required);
  QTest::keyClicks(dialog.HostEdit(), "example.org");
  const struct {
    int index;
    qm::TFTPTLSMode mode;
    const char *host;
  } choices[] = {
      {0, qm::TFTPTLSMode::Off, "example.org:21"},
      {3, qm::TFTPTLSMode::Implicit, "example.org:990"},
      {2, qm::TFTPTLSMode::WhenAvailable, "example.org:21"},
  };
  std::string error;
  EXPECT_EQ(dialog.Location(error)->TLS, qm::TFTPTLSMode::Required);
  for (const auto &choice : choices) {
    dialog.SecurityBox()->setCurrentIndex(choice.index);
    const std::optional<FtpLocation> location = dialog.Location(error);
    ASSERT_TRUE(location) << error;
    EXPECT_EQ(location->TLS, choice.mode);
    EXPECT_EQ(location->Host, choice.host);
  }
  dialog.PortBox()->setValue(2121); // a port of the user's own stays
  dialog.SecurityBox()->setCurrentIndex(3);
  EXPECT_EQ(dialog.Location(error)->Host, "example.org:2121");
}

// A port or a whole address typed into the Host field is taken apart into the fields when the
// field is left, and the location holds what was typed, never "name:port" as a host name.
TEST(BrowseConnectDialog, AHostTypedWithItsPortOrAsAnAddressIsTakenApart) {
  const struct {
    const char *typed;
    const char *host; // in the Host field afterwards
    int port;
    const char *user;
    const char *path;
    int security;
    const char *location; // the host setting the location gets
  } cases[] = {
      {"127.0.0.1:24010", "127.0.0.1", 24010, "anonymous", "", 0, "127.0.0.1:24010"},
      {"[::1]:2121", "::1", 2121, "anonymous", "", 0, "[::1]:2121"},
      {"ftp://anna@files.example.org:2121/pub/linux", "files.example.org", 2121, "anna",
       "/pub/linux", 0, "files.example.org:2121"},
      {"FTP://files.example.org/", "files.example.org", 21, "anonymous", "", 0,
       "files.example.org:21"},
      {"ftps://secure.example.org", "secure.example.org", 990, "anonymous", "", 3,
       "secure.example.org:990"},
      {"ftp://anna%40home@[fe80::1]:21/My%20Documents", "fe80::1", 21, "anna@home", "/My Documents",
       0, "[fe80::1]:21"},
      {"sftp://anna@files.example.org/srv", "files.example.org", 22, "anna", "/srv", 4,
       "files.example.org:22"},
      {"sftp://anna@[::1]:2222", "::1", 2222, "anna", "", 4, "[::1]:2222"},
  };
  for (const auto &c : cases) {
    ConnectDialog dialog;
    dialog.show();
    dialog.activateWindow(); // leaving a field is a change of focus inside the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.HostEdit()->setFocus();
    QTest::keyClicks(dialog.HostEdit(), c.typed);
    QTest::keyClick(dialog.HostEdit(), Qt::Key_Tab); // leaves the field
    EXPECT_EQ(dialog.HostEdit()->text().toStdString(), c.host) << c.typed;
    EXPECT_EQ(dialog.PortBox()->value(), c.port) << c.typed;
    EXPECT_EQ(dialog.UserEdit()->text().toStdString(), c.user) << c.typed;
    EXPECT_EQ(dialog.StartPathEdit()->text().toStdString(), c.path) << c.typed;
    EXPECT_EQ(dialog.SecurityBox()->currentIndex(), c.security) << c.typed;
    std::string error;
    const std::optional<FtpLocation> location = dialog.Location(error);
    ASSERT_TRUE(location) << c.typed << ": " << error;
    EXPECT_EQ(location->Host, c.location) << c.typed;
    EXPECT_EQ(location->User, c.user) << c.typed;
    EXPECT_EQ(location->Path, c.path) << c.typed;
    EXPECT_EQ(location->Protocol,
              c.security == kSFTPChoice ? qm::TRemoteProtocol::SFTP : qm::TRemoteProtocol::FTP)
        << c.typed;
  }
}

// SFTP is chosen from the protocol list by keyboard, or by an sftp:// address typed; the port
// follows to 22 and back, FTP's certificate checks do not apply, and an ftp:// address typed
// afterwards chooses FTP again.
TEST(BrowseConnectDialog, SFTPIsChosenByKeyboardOrByItsAddressAndTakesItsPort) {
  ConnectDialog dialog;
  dialog.show();
  dialog.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  dialog.HostEdit()->setFocus();
  QTest::keyClicks(dialog.HostEdit(), "files.example.org");
  dialog.UserEdit()->setFocus();
  dialog.UserEdit()->selectAll();
  QTest::keyClicks(dialog.UserEdit(), "anna");
  dialog.SecurityBox()->setFocus();
  QTest::keyClick(dialog.SecurityBox(), Qt::Key_End); // the last choice: SFTP
  EXPECT_EQ(dialog.SecurityBox()->currentIndex(), kSFTPChoice);
  EXPECT_EQ(dialog.PortBox()->value(), 22);
  EXPECT_FALSE(dialog.CAFileEdit()->isEnabled());
  EXPECT_FALSE(dialog.FingerprintEdit()->isEnabled());
  std::string error;
  std::optional<Site> site = dialog.ChosenSite(error);
  ASSERT_TRUE(site) << error;
  EXPECT_EQ(site->Protocol, qm::TRemoteProtocol::SFTP);
  EXPECT_EQ(site->Security, qm::TFTPTLSMode::Off);
  EXPECT_EQ(site->Location().Host, "files.example.org:22");

  QTest::keyClick(dialog.SecurityBox(), Qt::Key_Home); // plain FTP
  EXPECT_EQ(dialog.PortBox()->value(), 21);
  EXPECT_TRUE(dialog.CAFileEdit()->isEnabled());

  // The scheme typed chooses: sftp:// SFTP, then ftp:// FTP again, as plain FTP.
  const std::pair<const char *, int> typed[] = {{"sftp://anna@files.example.org", kSFTPChoice},
                                                {"ftp://anna@files.example.org", 0}};
  for (const auto &[address, choice] : typed) {
    dialog.HostEdit()->setFocus();
    dialog.HostEdit()->selectAll();
    QTest::keyClicks(dialog.HostEdit(), address);
    QTest::keyClick(dialog.HostEdit(), Qt::Key_Tab);
    EXPECT_EQ(dialog.SecurityBox()->currentIndex(), choice) << address;
    EXPECT_EQ(dialog.PortBox()->value(), choice == kSFTPChoice ? 22 : 21) << address;
  }
  // An address still in the field, never left, says the protocol all the same.
  dialog.HostEdit()->selectAll();
  QTest::keyClicks(dialog.HostEdit(), "sftp://anna@files.example.org:2222");
  site = dialog.ChosenSite(error);
  ASSERT_TRUE(site) << error;
  EXPECT_EQ(site->Protocol, qm::TRemoteProtocol::SFTP);
  EXPECT_EQ(site->Location().Host, "files.example.org:2222");
}

TEST(BrowseConnectDialog, AddressesThatCannotBeTakenApartAreRefusedWithAReason) {
  for (const char *typed : {"ftp://anna:secret@example.org", "example.org:99999",
                            "example.org:", "ftp://", "http://example.org", "host:21:22"}) {
    ConnectDialog dialog;
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.HostEdit()->setFocus();
    QTest::keyClicks(dialog.HostEdit(), typed);
    QTest::keyClick(dialog.HostEdit(), Qt::Key_Tab);
    EXPECT_EQ(dialog.HostEdit()->text().toStdString(), typed); // left for the user to mend
    std::string error;
    EXPECT_FALSE(dialog.Location(error)) << typed;
    EXPECT_FALSE(error.empty()) << typed;
  }
}

// Kept sites are offered by name, the last one first; choosing one fills every field.
TEST(BrowseConnectDialog, OffersTheLastSiteFirstAndFillsTheFieldsOfTheOneChosen) {
  Site pub{"Public mirror",
           "mirror.example.org",
           2121,
           "anonymous",
           qm::TFTPTLSMode::Off,
           "",
           "",
           "/pub",
           false};
  Site work{"Work",        "files.example.org",  990, "anna", qm::TFTPTLSMode::Implicit,
            "/etc/ca.pem", std::string(64, 'a'), "",  true};
  ConnectDialog dialog;
  dialog.KeptPassword = [](const Site &site) -> std::optional<std::string> {
    return "kept for " + site.Name;
  };
  dialog.SetSites({pub, work}, "Work");
  dialog.show();
  EXPECT_EQ(dialog.SiteBox()->currentText(), "Work");
  EXPECT_EQ(dialog.HostEdit()->text(), "files.example.org");
  EXPECT_EQ(dialog.PortBox()->value(), 990);
  EXPECT_EQ(dialog.SecurityBox()->currentIndex(), 3);
  EXPECT_EQ(dialog.CAFileEdit()->text(), "/etc/ca.pem");
  EXPECT_EQ(dialog.FingerprintEdit()->text().toStdString(), std::string(64, 'a'));
  EXPECT_EQ(dialog.Password(), "kept for Work");
  EXPECT_TRUE(dialog.KeepPasswordSwitch()->isChecked());

  // Chosen with the keyboard, as a user picks from the list.
  dialog.SiteBox()->setFocus();
  QTest::keyClick(dialog.SiteBox(), Qt::Key_Up);
  EXPECT_EQ(dialog.SiteBox()->currentText(), "Public mirror");
  EXPECT_EQ(dialog.HostEdit()->text(), "mirror.example.org");
  EXPECT_EQ(dialog.PortBox()->value(), 2121);
  EXPECT_EQ(dialog.StartPathEdit()->text(), "/pub");
  EXPECT_EQ(dialog.Password(), ""); // this site keeps none
  std::string error;
  const std::optional<Site> chosen = dialog.ChosenSite(error);
  ASSERT_TRUE(chosen) << error;
  EXPECT_EQ(chosen->Name, "Public mirror");
  EXPECT_EQ(chosen->Location().Host, "mirror.example.org:2121");
  EXPECT_EQ(chosen->Location().Path, "/pub");
}

// SFTP's key files and known_hosts file show when SFTP is chosen, go with the site chosen, and
// come back with a kept one; FTP has none.
TEST(BrowseConnectDialog, SFTPTakesKeyFilesAndAKnownHostsFileThatGoWithTheSite) {
  ConnectDialog dialog;
  dialog.show();
  EXPECT_FALSE(dialog.KeyFilesEdit()->isVisible());
  EXPECT_FALSE(dialog.KnownHostsEdit()->isVisible());
  QTest::keyClicks(dialog.HostEdit(), "files.example.org");
  dialog.SecurityBox()->setFocus();
  QTest::keyClick(dialog.SecurityBox(), Qt::Key_End); // SFTP
  EXPECT_TRUE(dialog.KeyFilesEdit()->isVisible());
  EXPECT_TRUE(dialog.KnownHostsEdit()->isVisible());
  QTest::keyClicks(dialog.KeyFilesEdit(), "/home/anna/.ssh/id_work : /keys/old key");
  QTest::keyClicks(dialog.KnownHostsEdit(), "/home/anna/.ssh/work_hosts");
  std::string error;
  std::optional<Site> chosen = dialog.ChosenSite(error);
  ASSERT_TRUE(chosen) << error;
  EXPECT_EQ(chosen->KeyFiles,
            (std::vector<std::string>{"/home/anna/.ssh/id_work", "/keys/old key"}));
  EXPECT_EQ(chosen->KnownHostsFile, "/home/anna/.ssh/work_hosts");
  chosen->Name = "Work";
  const qm::TSSHSettings ssh = chosen->SSH({});
  EXPECT_EQ(ssh.KeyFiles, chosen->KeyFiles);
  EXPECT_EQ(ssh.KnownHostsFile, chosen->KnownHostsFile);

  QTest::keyClick(dialog.SecurityBox(), Qt::Key_Home); // plain FTP
  EXPECT_FALSE(dialog.KeyFilesEdit()->isVisible());
  EXPECT_TRUE(dialog.ChosenSite(error)->KeyFiles.empty());

  // A kept site brings them back; one without them leaves the fields empty.
  Site plain;
  plain.Name = "Plain";
  plain.Host = "ftp.example.org";
  dialog.SetSites({plain, *chosen}, "Work");
  EXPECT_TRUE(dialog.KeyFilesEdit()->isVisible());
  EXPECT_EQ(dialog.KeyFilesEdit()->text(), "/home/anna/.ssh/id_work:/keys/old key");
  EXPECT_EQ(dialog.KnownHostsEdit()->text(), "/home/anna/.ssh/work_hosts");
  dialog.SiteBox()->setFocus();
  QTest::keyClick(dialog.SiteBox(), Qt::Key_Up);
  EXPECT_EQ(dialog.SiteBox()->currentText(), "Plain");
  EXPECT_FALSE(dialog.KeyFilesEdit()->isVisible());
  EXPECT_EQ(dialog.KeyFilesEdit()->text(), "");
  EXPECT_EQ(dialog.KnownHostsEdit()->text(), "");
}

} // namespace
} // namespace ftpbrowse
