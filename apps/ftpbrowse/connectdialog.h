#pragma once

#include "ftpurl.h"
#include "sites.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ftpbrowse {

// Asks for a server: a kept site by name, or host, port, user (anonymous unless changed),
// password, the protocol (FTP by how it is secured, or SFTP; the usual port follows the
// choice: 21, 990 for TLS from the first byte, 22), FTP's certificate checks, SFTP's key files
// and known_hosts file (shown when SFTP is chosen) and the start directory; named, it is kept as a
// site. A host typed as "name:port" or as an ftp://, ftps:// or sftp:// address is taken apart into
// the fields when the Host field is left, its scheme choosing the protocol. The password stays in
// the dialog's edit until the caller takes it; it is never shown.
class ConnectDialog : public QDialog {
public:
  explicit ConnectDialog(QWidget *parent = nullptr);

  // The kept sites, offered by name; last is chosen first.
  void SetSites(const std::vector<Site> &sites, const std::string &last);
  // Where a chosen site's kept password comes from; nothing when none is kept.
  std::function<std::optional<std::string>(const Site &site)> KeptPassword;

  // The site typed in (Name empty when it is not to be kept), checked as an address on the
  // command line is; nothing (and the reason in error) when it is no valid one.
  std::optional<Site> ChosenSite(std::string &error) const;
  std::optional<FtpLocation> Location(std::string &error) const;
  std::string Password() const;
  // Shows why the last entry was refused, above the buttons.
  void ShowError(const std::string &error);
  // FTP secured so when the dialog opens.
  void SetTLSMode(qm::TFTPTLSMode mode);

  QComboBox *SiteBox() const { return FSite; }
  QLineEdit *HostEdit() const { return FHost; }
  QSpinBox *PortBox() const { return FPort; }
  QLineEdit *UserEdit() const { return FUser; }
  QLineEdit *PasswordEdit() const { return FPassword; }
  // The protocol choice: FTP by its security, then SFTP.
  QComboBox *SecurityBox() const { return FSecurity; }
  QLineEdit *CAFileEdit() const { return FCAFile; }
  QLineEdit *FingerprintEdit() const { return FFingerprint; }
  // Paths parted by the system's list separator (":").
  QLineEdit *KeyFilesEdit() const { return FKeyFiles; }
  QLineEdit *KnownHostsEdit() const { return FKnownHosts; }
  QLineEdit *StartPathEdit() const { return FStartPath; }
  QCheckBox *KeepPasswordSwitch() const { return FKeepPassword; }

private:
  void ShowSite(const Site &site);
  // Moves a port, user, path or scheme typed into the Host field into their own fields.
  void TakeApartHost();
  qm::TFTPTLSMode Security() const;
  qm::TRemoteProtocol Protocol() const;

  std::vector<Site> FSites;
  QComboBox *FSite;
  QLineEdit *FHost;
  QSpinBox *FPort;
  QLineEdit *FUser;
  QLineEdit *FPassword;
  QComboBox *FSecurity;
  QLineEdit *FCAFile;
  QLineEdit *FFingerprint;
  QLineEdit *FKeyFiles;
  QLineEdit *FKnownHosts;
  QLineEdit *FStartPath;
  QCheckBox *FKeepPassword;
  QLabel *FError;
};

} // namespace ftpbrowse
