/*
 * Fills a form from a kept site or a typed address and reads it back as a checked Site. Picking a
 * site runs ShowSite(), and leaving the Host field runs TakeApartHost(); both set the protocol box
 * before the port, because a change of protocol may put in its usual port. ChosenSite() reads the
 * Host text again, so it does not depend on the field having been left. The protocol box's index
 * points into one table, from which the security, the protocol and the usual port are taken.
 */
#include "connectdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QUrl>
#include <algorithm>
#include <iterator>

namespace ftpbrowse {

namespace {
constexpr int kFtpPort = 21;
constexpr int kHighestPort = 65535;

// The protocols offered, FTP by how it is secured; the index of a choice is its item's.
struct ProtocolChoice {
  const char *Text;
  qm::TRemoteProtocol Protocol;
  qm::TFTPTLSMode TLS;
  int UsualPort;
};
// The constructor adds the items in this order, and the box's index is used here directly. The
// first row is also what an unknown combination or an empty selection falls back to.
const ProtocolChoice kProtocolChoices[] = {
    {"Plain FTP", qm::TRemoteProtocol::FTP, qm::TFTPTLSMode::Off, kFtpPort},
    {"TLS, required (AUTH TLS)", qm::TRemoteProtocol::FTP, qm::TFTPTLSMode::Required, kFtpPort},
    {"TLS when the server offers it", qm::TRemoteProtocol::FTP, qm::TFTPTLSMode::WhenAvailable,
     kFtpPort},
    {"TLS from the first byte (implicit)", qm::TRemoteProtocol::FTP, qm::TFTPTLSMode::Implicit,
     qm::kDefaultImplicitTLSPort},
    {"SFTP (over SSH)", qm::TRemoteProtocol::SFTP, qm::TFTPTLSMode::Off, qm::kDefaultSSHPort},
};

// The TLS mode is compared for FTP alone, so SFTP finds its row with any mode: FTP with Implicit
// gives 3, SFTP with Required gives 4. A combination that is not in the table gives 0.
int ChoiceOf(qm::TRemoteProtocol protocol, qm::TFTPTLSMode tls) {
  for (int index = 0; index < int(std::size(kProtocolChoices)); ++index) {
    const ProtocolChoice &choice = kProtocolChoices[index];
    if (choice.Protocol == protocol && (protocol != qm::TRemoteProtocol::FTP || choice.TLS == tls))
      return index;
  }
  return 0;
}

// Tells a port the dialog may replace from one the user chose: a port that is usual for any row
// counts as replaceable, even if it was typed.
bool IsUsualPort(int port) {
  for (const ProtocolChoice &choice : kProtocolChoices)
    if (choice.UsualPort == port)
      return true;
  return false;
}

QString Text(const std::string &text) {
  return QString::fromStdString(text);
}
// Drops blanks around pasted paths and fingerprints. The user name and the password are read
// without this, as blanks may belong to them.
std::string Text(const QLineEdit *edit) {
  return edit->text().trimmed().toStdString();
}
} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(parent), FSite(new QComboBox(this)), FHost(new QLineEdit(this)),
      FPort(new QSpinBox(this)), FUser(new QLineEdit("anonymous", this)),
      FPassword(new QLineEdit(this)), FSecurity(new QComboBox(this)), FCAFile(new QLineEdit(this)),
      FFingerprint(new QLineEdit(this)), FKeyFiles(new QLineEdit(this)),
      FKnownHosts(new QLineEdit(this)), FStartPath(new QLineEdit(this)),
      FKeepPassword(new QCheckBox("&Keep the password in the system's secret store", this)),
      FError(new QLabel(this)) {
  setWindowTitle("Connect to an FTP or SFTP server");
  FSite->setEditable(true);
  // Keeps the rows in step with FSites: a typed name must not become an item, since an item's
  // index is used to look up its site.
  FSite->setInsertPolicy(QComboBox::NoInsert);
  FSite->lineEdit()->setPlaceholderText("a name keeps these details as a site");
  FHost->setPlaceholderText("name, name:port, ftp:// or sftp://user@host:port/path");
  FPort->setRange(1, kHighestPort);
  FPort->setValue(kFtpPort);
  FPassword->setEchoMode(QLineEdit::Password);
  FCAFile->setPlaceholderText("the system's trust store");
  FFingerprint->setPlaceholderText("SHA-256 of a certificate to trust alone");
  FKeyFiles->setPlaceholderText(QString("private key files, parted by ") + QDir::listSeparator() +
                                ", tried after the SSH agent's keys");
  FKnownHosts->setPlaceholderText("~/.ssh/known_hosts, or --known-hosts");
  FStartPath->setPlaceholderText("the login directory");
  // Filled before the handlers are connected: the first item added selects itself, and that change
  // needs no handling because the port is already set to 21 above.
  for (const ProtocolChoice &choice : kProtocolChoices)
    FSecurity->addItem(choice.Text);
  // The usual ports follow the choice, unless the user typed another; the certificate checks
  // are FTP's alone.
  connect(FSecurity, &QComboBox::currentIndexChanged, this, [this](int index) {
    // The index is -1 when nothing is selected; it is raised to 0 to stay inside the table.
    const ProtocolChoice &choice = kProtocolChoices[std::max(index, 0)];
    // Going from plain FTP to SFTP turns 21 into the usual SSH port, while a typed 2121 stays.
    if (IsUsualPort(FPort->value()))
      FPort->setValue(choice.UsualPort);
    FCAFile->setEnabled(choice.Protocol == qm::TRemoteProtocol::FTP);
    FFingerprint->setEnabled(choice.Protocol == qm::TRemoteProtocol::FTP);
  });
  // This signal comes only from the user's own choice, not from setCurrentIndex(), which is why
  // SetSites() calls ShowSite() itself.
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
  form->addRow("Proto&col:", FSecurity);
  form->addRow("C&A file:", FCAFile);
  form->addRow("Pinned certi&ficate:", FFingerprint);
  form->addRow("Ke&y files:", FKeyFiles);
  form->addRow("K&nown hosts file:", FKnownHosts);
  // The SSH rows are SFTP's alone, and shown only when it is chosen.
  const auto showSSHRows = [this, form] {
    const bool sftp = Protocol() == qm::TRemoteProtocol::SFTP;
    form->setRowVisible(FKeyFiles, sftp);
    form->setRowVisible(FKnownHosts, sftp);
  };
  // Called once by hand, as no change signal has come yet for the protocol selected at the start.
  showSSHRows();
  connect(FSecurity, &QComboBox::currentIndexChanged, this, showSSHRows);
  form->addRow("S&tart directory:", FStartPath);
  FError->setTextFormat(Qt::PlainText);
  FError->setWordWrap(true);
  form->addRow(FError);
  auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // OK closes the dialog without checking the fields; the check happens when the caller asks for
  // ChosenSite() or Location().
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void ConnectDialog::SetSites(const std::vector<Site> &sites, const std::string &last) {
  FSites = sites;
  FSite->clear();
  for (const Site &site : FSites)
    FSite->addItem(Text(site.Name));
  // An empty or unknown name gives -1. The site box is then emptied, so that it does not show the
  // first site's name above fields that are not that site's, and the other fields stay as they
  // are.
  const int lastIndex = FSite->findText(Text(last));
  FSite->setCurrentIndex(lastIndex);
  if (lastIndex >= 0)
    ShowSite(FSites[static_cast<std::size_t>(lastIndex)]);
  else
    FSite->setEditText(QString());
}

void ConnectDialog::ShowSite(const Site &site) {
  FHost->setText(Text(site.Host));
  FSecurity->setCurrentIndex(ChoiceOf(site.Protocol, site.Security));
  // Must come after the protocol: for a site with implicit TLS on port 21, the change handler may
  // first put in the implicit port, and this line brings 21 back.
  FPort->setValue(site.Port);
  FUser->setText(Text(site.User));
  FCAFile->setText(Text(site.CAFile));
  FFingerprint->setText(Text(site.Fingerprint));
  QStringList keyFiles;
  for (const std::string &file : site.KeyFiles)
    keyFiles.push_back(Text(file));
  FKeyFiles->setText(keyFiles.join(QDir::listSeparator()));
  FKnownHosts->setText(Text(site.KnownHostsFile));
  FStartPath->setText(Text(site.StartPath));
  FKeepPassword->setChecked(site.KeepPassword);
  // The store is asked only for a site that keeps its password, and only if the caller has set
  // KeptPassword. Otherwise the field is cleared, so that the password typed for one site is not
  // left standing for another.
  const std::optional<std::string> password =
      site.KeepPassword && KeptPassword ? KeptPassword(site) : std::nullopt;
  FPassword->setText(password ? Text(*password) : QString());
}

void ConnectDialog::TakeApartHost() {
  std::string error;
  const std::optional<TypedHost> typed = ReadTypedHost(FHost->text().toStdString(), error);
  if (!typed)
    return; // left as typed: OK says what is wrong with it
  // The scheme chooses the protocol: an FTP one keeps the security chosen, unless it is ftps://.
  if (typed->Implicit)
    SetTLSMode(qm::TFTPTLSMode::Implicit);
  else if (typed->Protocol == qm::TRemoteProtocol::SFTP)
    FSecurity->setCurrentIndex(ChoiceOf(qm::TRemoteProtocol::SFTP, qm::TFTPTLSMode::Off));
  else if (typed->Protocol && Protocol() != qm::TRemoteProtocol::FTP)
    SetTLSMode(qm::TFTPTLSMode::Off);
  FHost->setText(Text(typed->Host));
  if (typed->Port)
    FPort->setValue(*typed->Port);
  if (typed->User)
    FUser->setText(Text(*typed->User));
  if (typed->Path)
    FStartPath->setText(Text(*typed->Path));
}

qm::TFTPTLSMode ConnectDialog::Security() const {
  return kProtocolChoices[std::max(FSecurity->currentIndex(), 0)].TLS;
}

qm::TRemoteProtocol ConnectDialog::Protocol() const {
  return kProtocolChoices[std::max(FSecurity->currentIndex(), 0)].Protocol;
}

std::optional<Site> ConnectDialog::ChosenSite(std::string &error) const {
  std::optional<TypedHost> typed = ReadTypedHost(FHost->text().toStdString(), error);
  if (!typed)
    return std::nullopt;
  Site site;
  site.Name = FSite->currentText().trimmed().toStdString();
  site.Host = typed->Host;
  // What is typed in the Host field wins over the other fields: host:2121 with 21 in the port box
  // gives 2121.
  site.Port = typed->Port.value_or(FPort->value());
  site.User = typed->User.value_or(FUser->text().toStdString());
  // An address typed into the Host field and never left still says the protocol.
  site.Protocol = typed->Protocol.value_or(Protocol());
  site.Security = typed->Implicit                             ? qm::TFTPTLSMode::Implicit
                  : site.Protocol == qm::TRemoteProtocol::FTP ? Security()
                                                              : qm::TFTPTLSMode::Off;
  // Only the chosen protocol's settings are taken, so text left in a hidden or disabled field does
  // not get into the site.
  if (site.Protocol == qm::TRemoteProtocol::FTP) {
    site.CAFile = Text(FCAFile);
    site.Fingerprint = Text(FFingerprint);
  } else {
    // Empty pieces are dropped, so a doubled or trailing separator adds no empty path.
    for (const QString &file : FKeyFiles->text().split(QDir::listSeparator()))
      if (const QString path = file.trimmed(); !path.isEmpty())
        site.KeyFiles.push_back(path.toStdString());
    site.KnownHostsFile = Text(FKnownHosts);
  }
  site.StartPath = typed->Path.value_or(Text(FStartPath));
  site.KeepPassword = FKeepPassword->isChecked();
  // The parts become one address, so that they are checked as the command line's is; the user
  // and path are escaped, so that their characters stay characters of the name.
  const QString url = "ftp://" + QUrl::toPercentEncoding(Text(site.User)) + "@" +
                      Text(HostSetting(site.Host, site.Port)) +
                      QUrl::toPercentEncoding(Text(site.StartPath), "/");
  if (!ParseFtpUrl(url.toStdString(), error))
    return std::nullopt;
  // An empty path is allowed and stands for the login directory.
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

// Looks only among the FTP rows, so it also leaves SFTP if that was selected. The change handler
// then adjusts the port and the certificate fields.
void ConnectDialog::SetTLSMode(qm::TFTPTLSMode mode) {
  FSecurity->setCurrentIndex(ChoiceOf(qm::TRemoteProtocol::FTP, mode));
}

void ConnectDialog::ShowError(const std::string &error) {
  FError->setText(QString::fromStdString(error));
}

// Returned exactly as typed, untrimmed.
std::string ConnectDialog::Password() const {
  return FPassword->text().toStdString();
}

} // namespace ftpbrowse
