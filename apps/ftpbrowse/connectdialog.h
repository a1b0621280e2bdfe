#pragma once

#include "ftpurl.h"

#include <QDialog>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ftpbrowse {

// Asks for a server: host, port, user (anonymous unless changed), password and how the
// session is secured (TLS from the first byte moves the port to 990). The password
// stays in the dialog's edit until the caller takes it; it is never shown.
class ConnectDialog : public QDialog {
public:
  explicit ConnectDialog(QWidget *parent = nullptr);

  // The location typed in, checked as an address on the command line is; nothing (and the
  // reason in error) when it is no valid one.
  std::optional<FtpLocation> Location(std::string &error) const;
  std::string Password() const;
  // Shows why the last entry was refused, above the buttons.
  void ShowError(const std::string &error);
  // The security chosen when the dialog opens.
  void SetTLSMode(qm::TFTPTLSMode mode);

  QLineEdit *HostEdit() const { return FHost; }
  QSpinBox *PortBox() const { return FPort; }
  QLineEdit *UserEdit() const { return FUser; }
  QLineEdit *PasswordEdit() const { return FPassword; }
  QComboBox *SecurityBox() const { return FSecurity; }

private:
  QLineEdit *FHost;
  QSpinBox *FPort;
  QLineEdit *FUser;
  QLineEdit *FPassword;
  QComboBox *FSecurity;
  QLabel *FError;
};

} // namespace ftpbrowse
