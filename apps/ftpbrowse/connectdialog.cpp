#include "connectdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QUrl>

namespace ftpbrowse {

namespace {
constexpr int kFtpPort = 21;
constexpr int kHighestPort = 65535;

const std::pair<const char *, qm::TFTPTLSMode> kSecurityChoices[] = {
    {"Plain FTP", qm::TFTPTLSMode::Off},
    {"TLS, required (AUTH TLS)", qm::TFTPTLSMode::Required},
    {"TLS when the server offers it", qm::TFTPTLSMode::WhenAvailable},
    {"TLS from the first byte (implicit)", qm::TFTPTLSMode::Implicit},
};
} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent), FHost(new QLineEdit(this)), FPort(new QSpinBox(this)),
      FUser(new QLineEdit("anonymous", this)), FPassword(new QLineEdit(this)),
      FSecurity(new QComboBox(this)), FError(new QLabel(this)) {
  setWindowTitle("Connect to an FTP server");
  FPort->setRange(1, kHighestPort);
  FPort->setValue(kFtpPort);
  FPassword->setEchoMode(QLineEdit::Password);
  for (const auto &[text, mode] : kSecurityChoices)
    FSecurity->addItem(text, static_cast<int>(mode));
  // The usual ports follow the choice, unless the user typed another.
  connect(FSecurity, &QComboBox::currentIndexChanged, this, [this] {
    const bool implicit =
        FSecurity->currentData().toInt() == static_cast<int>(qm::TFTPTLSMode::Implicit);
    if (implicit && FPort->value() == kFtpPort)
      FPort->setValue(qm::kDefaultImplicitTLSPort);
    else if (!implicit && FPort->value() == qm::kDefaultImplicitTLSPort)
      FPort->setValue(kFtpPort);
  });
  auto *form = new QFormLayout(this);
  form->addRow("&Host:", FHost);
  form->addRow("&Port:", FPort);
  form->addRow("&User:", FUser);
  form->addRow("Pass&word:", FPassword);
  form->addRow("Se&curity:", FSecurity);
  FError->setTextFormat(Qt::PlainText);
  FError->setWordWrap(true);
  form->addRow(FError);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

std::optional<FtpLocation> ConnectDialog::Location(std::string &error) const {
  QString host = FHost->text().trimmed();
  // Only what a host name or address holds: a '/' or '@' would move the rest of the text into
  // the path or the user of the address built below.
  static const QRegularExpression kHostCharacters(R"(^[A-Za-z0-9._\-:\[\]]+$)");
  if (!kHostCharacters.match(host).hasMatch()) {
    error = "The host may hold only letters, digits, '.', '-', '_', and ':' or [ ] of an IPv6 "
            "address";
    return std::nullopt;
  }
  // An IPv6 address typed bare gets the brackets an address needs before its port.
  if (host.contains(':') && !host.startsWith('['))
    host = '[' + host + ']';
  // The typed parts become one address, so that they are checked as the command line's is; the
  // user is escaped, so that its characters stay characters of the name.
  const QString url = "ftp://" + QUrl::toPercentEncoding(FUser->text()) + "@" + host + ":" +
                      QString::number(FPort->value());
  std::optional<FtpLocation> location = ParseFtpUrl(url.toStdString(), error);
  if (location)
    location->TLS = static_cast<qm::TFTPTLSMode>(FSecurity->currentData().toInt());
  return location;
}

void ConnectDialog::SetTLSMode(qm::TFTPTLSMode mode) {
  FSecurity->setCurrentIndex(FSecurity->findData(static_cast<int>(mode)));
}

void ConnectDialog::ShowError(const std::string &error) {
  FError->setText(QString::fromStdString(error));
}

std::string ConnectDialog::Password() const {
  return FPassword->text().toStdString();
}

} // namespace ftpbrowse
