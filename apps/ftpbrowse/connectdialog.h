#pragma once

#include "ftpurl.h"

#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QSpinBox;

namespace ftpbrowse {

// Asks for a server: host, port, user (anonymous unless changed) and password. The password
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

  QLineEdit *HostEdit() const { return FHost; }
  QSpinBox *PortBox() const { return FPort; }
  QLineEdit *UserEdit() const { return FUser; }
  QLineEdit *PasswordEdit() const { return FPassword; }

private:
  QLineEdit *FHost;
  QSpinBox *FPort;
  QLineEdit *FUser;
  QLineEdit *FPassword;
  QLabel *FError;
};

} // namespace ftpbrowse
