// The connect dialog: what is typed into it becomes a location only when it is a valid address.
#include "connectdialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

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

} // namespace
} // namespace ftpbrowse
