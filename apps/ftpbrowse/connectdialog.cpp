#include "connectdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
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

QString Text(const std::string &text) {
  return QString::fromStdString(text);
}
std::string Text(const QLineEdit *edit) {
  return edit->text().trimmed().toStdString();
}
} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent), FSite(new QComboBox(this)), FHost(new QLineEdit(this)),
      FPort(new QSpinBox(this)), FUser(new QLineEdit("anonymous", this)),
      FPassword(new QLineEdit(this)), FSecurity(new QComboBox(this)), FCAFile(new QLineEdit(this)),
      FFingerprint(new QLineEdit(this)), FStartPath(new QLineEdit(this)),
      FKeepPassword(new QCheckBox("&Keep the password in the system's secret store", this)),
      FError(new QLabel(this)) {
  setWindowTitle("Connect to an FTP server");
  FSite->setEditable(true);
  FSite->setInsertPolicy(QComboBox::NoInsert);
  FSite->lineEdit()->setPlaceholderText("a name keeps these details as a site");
  FHost->setPlaceholderText("name, name:port or ftp://user@host:port/path");
  FPort->setRange(1, kHighestPort);
  FPort->setValue(kFtpPort);
  FPassword->setEchoMode(QLineEdit::Password);
  FCAFile->setPlaceholderText("the system's trust store");
  FFingerprint->setPlaceholderText("SHA-256 of a certificate to trust alone");
  FStartPath->setPlaceholderText("the login directory");
  for (const auto &[text, mode] : kSecurityChoices)
    FSecurity->addItem(text, static_cast<int>(mode));
  // The usual ports follow the choice, unless the user typed another.
  connect(FSecurity, &QComboBox::currentIndexChanged, this, [this] {
    const bool implicit = Security() == qm::TFTPTLSMode::Implicit;
    if (implicit && FPort->value() == kFtpPort)
      FPort->setValue(qm::kDefaultImplicitTLSPort);
    else if (!implicit && FPort->value() == qm::kDefaultImplicitTLSPort)
      FPort->setValue(kFtpPort);
  });
  connect(FSite, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < static_cast<int>(FSites.size()))
      ShowSite(FSites[static_cast<std::size_t>(index)]);
  });
  connect(FHost, &QLineEdit::editingFinished, this, [this] { TakeApartHost(); });
  auto *form = new QFormLayout(this);
  form->addRow("&Site:", FSite);
  form->addRow("&Host:", FHost);
  form->addRow("&Port:", FPort);
  form->addRow("&User:", FUser);
  form->addRow("Pass&word:", FPassword);
  form->addRow(FKeepPassword);
  form->addRow("Se&curity:", FSecurity);
  form->addRow("C&A file:", FCAFile);
  form->addRow("Pinned certi&ficate:", FFingerprint);
  form->addRow("S&tart directory:", FStartPath);
  FError->setTextFormat(Qt::PlainText);
  FError->setWordWrap(true);
  form->addRow(FError);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void ConnectDialog::SetSites(const std::vector<Site> &sites, const std::string &last) {
  FSites = sites;
  FSite->clear();
  for (const Site &site : FSites)
    FSite->addItem(Text(site.Name));
  const int lastIndex = FSite->findText(Text(last));
  FSite->setCurrentIndex(lastIndex);
  if (lastIndex >= 0)
    ShowSite(FSites[static_cast<std::size_t>(lastIndex)]);
  else
    FSite->setEditText(QString());
}

void ConnectDialog::ShowSite(const Site &site) {
  FHost->setText(Text(site.Host));
  SetTLSMode(site.Security);
  FPort->setValue(site.Port);
  FUser->setText(Text(site.User));
  FCAFile->setText(Text(site.CAFile));
  FFingerprint->setText(Text(site.Fingerprint));
  FStartPath->setText(Text(site.StartPath));
  FKeepPassword->setChecked(site.KeepPassword);
  const std::optional<std::string> password =
      site.KeepPassword && KeptPassword ? KeptPassword(site) : std::nullopt;
  FPassword->setText(password ? Text(*password) : QString());
}

void ConnectDialog::TakeApartHost() {
  std::string error;
  const std::optional<TypedHost> typed = ReadTypedHost(FHost->text().toStdString(), error);
  if (!typed)
    return; // left as typed: OK says what is wrong with it
  if (typed->Implicit)
    SetTLSMode(qm::TFTPTLSMode::Implicit);
  FHost->setText(Text(typed->Host));
  if (typed->Port)
    FPort->setValue(*typed->Port);
  if (typed->User)
    FUser->setText(Text(*typed->User));
  if (typed->Path)
    FStartPath->setText(Text(*typed->Path));
}

qm::TFTPTLSMode ConnectDialog::Security() const {
  return static_cast<qm::TFTPTLSMode>(FSecurity->currentData().toInt());
}

std::optional<Site> ConnectDialog::ChosenSite(std::string &error) const {
  std::optional<TypedHost> typed = ReadTypedHost(FHost->text().toStdString(), error);
  if (!typed)
    return std::nullopt;
  Site site;
  site.Name = FSite->currentText().trimmed().toStdString();
  site.Host = typed->Host;
  site.Port = typed->Port.value_or(FPort->value());
  site.User = typed->User.value_or(FUser->text().toStdString());
  site.Security = typed->Implicit ? qm::TFTPTLSMode::Implicit : Security();
  site.CAFile = Text(FCAFile);
  site.Fingerprint = Text(FFingerprint);
  site.StartPath = typed->Path.value_or(Text(FStartPath));
  site.KeepPassword = FKeepPassword->isChecked();
  // The parts become one address, so that they are checked as the command line's is; the user
  // and path are escaped, so that their characters stay characters of the name.
  const QString url = "ftp://" + QUrl::toPercentEncoding(Text(site.User)) + "@" +
                      Text(HostSetting(site.Host, site.Port)) +
                      QUrl::toPercentEncoding(Text(site.StartPath), "/");
  if (!ParseFtpUrl(url.toStdString(), error))
    return std::nullopt;
  if (!site.StartPath.empty() && !site.StartPath.starts_with('/')) {
    error = "The start directory is a path from the server's root, beginning with /";
    return std::nullopt;
  }
  return site;
}

std::optional<FtpLocation> ConnectDialog::Location(std::string &error) const {
  const std::optional<Site> site = ChosenSite(error);
  if (!site)
    return std::nullopt;
  return site->Location();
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
