#include "browserwindow.h"

#include "certificatedialog.h"
#include "connectdialog.h"
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "failuretext.h"
#include "filebox/netfilebox.h"
#include "filecommands.h"
#include "hostkeydialog.h"
#include "localbox/localfilebox.h"
#include "password.h"
#include "platform/directorylistbox.h"
#include "platform/edit.h"
#include "platform/inouterror.h"
#include "platform/label.h"
#include "secretstore.h"
#include "transfercommands.h"
#include "transferlist.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace ftpbrowse {

namespace {
constexpr char kEnter = 13;
constexpr char kFirstMask[] = "*.*";
// The log keeps the newest lines of a long session.
constexpr int kLogLinesKept = 20000;
constexpr int kLogPollMs = 250;
constexpr int kLogPaneHeight = 120;
constexpr int kLeastPaneLines = 3;

// A control of the form, placed as the next pane of the splitter.
template <typename Control> Control *AddPane(qm::TComponent &form, QSplitter &splitter) {
  auto *control = new Control(&form);
  control->SetParent(&splitter);
  // A few lines at least, so that the window fits a small screen, or one at a large scale.
  control->setMinimumHeight(control->fontMetrics().height() * kLeastPaneLines);
  splitter.addWidget(control);
  return control;
}
} // namespace

BrowserWindow::BrowserWindow(QWidget *parent)
    : QMainWindow(parent), FForm(std::make_unique<qm::TComponent>()) {
  setWindowTitle("ftpbrowse");
  BuildControls();
  LinkControls();
  SetStatus("Not connected");
}

BrowserWindow::~BrowserWindow() {
  FTransferCommands.reset();
  FCommands.reset();
  FForm.reset();
}

void BrowserWindow::BuildControls() {
  auto *central = new QWidget(this);
  auto *column = new QVBoxLayout(central);

  auto *commands = new QHBoxLayout;
  FConnectButton = new QPushButton("&Connect...", central);
  FRefreshButton = new QPushButton("&Refresh", central);
  FDetailsSwitch = new QCheckBox("&Details", central);
  FGlyphSwitch = new QCheckBox("&Glyphs", central);
  FGlyphSwitch->setChecked(true);
  auto *maskCaption = new QLabel("&Mask:", central);
  FMaskEdit = new qm::TEdit(FForm.get(), central);
  maskCaption->setBuddy(FMaskEdit);
  commands->addWidget(FConnectButton);
  commands->addWidget(FRefreshButton);
  commands->addWidget(FDetailsSwitch);
  commands->addWidget(FGlyphSwitch);
  commands->addWidget(maskCaption);
  commands->addWidget(FMaskEdit, 1);
  column->addLayout(commands);

  FPathLabel = new qm::TLabel(FForm.get(), central);
  FPathLabel->SetAutoSize(false);
  column->addWidget(FPathLabel);

  // The transfer list below the boxes, as tall as the user drags it.
  auto *boxesAndTransfers = new QSplitter(Qt::Vertical, central);
  auto *panes = new QSplitter(boxesAndTransfers);
  FDirBox = AddPane<qm::TINetDirBx>(*FForm, *panes);
  FFileBox = AddPane<qm::TINetFileBx>(*FForm, *panes);
  panes->addWidget(BuildLocalPane(panes));
  panes->setStretchFactor(1, 2);
  boxesAndTransfers->addWidget(panes);
  FTransfers = new TransferList(FDirBox->Transfers(), boxesAndTransfers);
  boxesAndTransfers->addWidget(FTransfers);
  boxesAndTransfers->setStretchFactor(0, 3);
  boxesAndTransfers->setStretchFactor(1, 1);
  boxesAndTransfers->setChildrenCollapsible(false);
  column->addWidget(boxesAndTransfers, 1);

  // The library's own words for the last failure, for whoever wants to look them up.
  FDetails = new QLabel(central);
  FDetails->setTextFormat(Qt::PlainText);
  FDetails->setTextInteractionFlags(Qt::TextSelectableByMouse);
  FDetails->setVisible(false);
  column->addWidget(FDetails);

  setCentralWidget(central);
  FStatus = new QLabel(this);
  FStatus->setTextFormat(Qt::PlainText); // server texts are shown, never interpreted
  statusBar()->addWidget(FStatus, 1);
  FSecurity = new QLabel(this);
  FSecurity->setTextFormat(Qt::PlainText);
  statusBar()->addPermanentWidget(FSecurity);
  addDockWidget(Qt::BottomDockWidgetArea, BuildLogPane());
  // A few lines of it: the boxes are what the window is for.
  resizeDocks({FLogPane}, {kLogPaneHeight}, Qt::Vertical);
}

QDockWidget *BrowserWindow::BuildLogPane() {
  FLogPane = new QDockWidget("Log", this);
  FLogPane->setObjectName("log");
  auto *pane = new QWidget(FLogPane);
  auto *column = new QVBoxLayout(pane);
  FLog = new QPlainTextEdit(pane);
  FLog->setReadOnly(true);
  FLog->setMaximumBlockCount(kLogLinesKept);
  FLog->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  FLog->setMinimumHeight(FLog->fontMetrics().height() * kLeastPaneLines);
  FCopyLog = new QPushButton("C&opy log", pane);
  FCopyLogAction = new QAction("C&opy log", this);
  connect(FCopyLogAction, &QAction::triggered, this,
          [this] { QGuiApplication::clipboard()->setText(FLog->toPlainText()); });
  connect(FCopyLog, &QPushButton::clicked, FCopyLogAction, &QAction::trigger);
  column->addWidget(FLog);
  column->addWidget(FCopyLog, 0, Qt::AlignRight);
  FLogPane->setWidget(pane);
  // The trace of the worker's client: commands as sent (the password as ****), reply codes and
  // changes of state, taken up while the window runs.
  FDirBox->SetTraceEnabled(true);
  auto *poll = new QTimer(this);
  connect(poll, &QTimer::timeout, this, [this] { AppendLog(); });
  poll->start(kLogPollMs);
  return FLogPane;
}

void BrowserWindow::AppendLog() {
  // Only the lines since the last poll: the trace grows for the whole session.
  std::vector<std::string> added;
  FLogLines = FDirBox->TraceSince(FLogLines, added);
  for (const std::string &line : added)
    FLog->appendPlainText(QString::fromUtf8(line.data(), qsizetype(line.size())));
}

QWidget *BrowserWindow::BuildLocalPane(QWidget *parent) {
  auto *pane = new QSplitter(Qt::Vertical, parent);
  FLocalDirectories = AddPane<qm::TDirectoryListBox>(*FForm, *pane);
  FLocalFiles = AddPane<qm::TLclFileBx>(*FForm, *pane);
  FLocalFiles->SetShowGlyphs(true);
  FLocalDirectories->SetFileList(FLocalFiles);
  // Where the browser was started, as a file dialog opens.
  SetLocalDirectory(QDir::currentPath().toStdString());
  return pane;
}

void BrowserWindow::SetLocalDirectory(const std::string &directory) {
  // The home directory when the one asked for is unreadable.
  try {
    FLocalDirectories->SetDirectory(directory);
  } catch (const qm::EInOutError &) {
    FLocalDirectories->SetDirectory(QDir::homePath().toStdString());
  }
}

void BrowserWindow::LinkControls() {
  for (QAbstractScrollArea *box :
       {static_cast<QAbstractScrollArea *>(FDirBox), static_cast<QAbstractScrollArea *>(FFileBox),
        static_cast<QAbstractScrollArea *>(FLocalDirectories),
        static_cast<QAbstractScrollArea *>(FLocalFiles)}) {
    box->installEventFilter(this);             // keys
    box->viewport()->installEventFilter(this); // clicks
  }
  FDirBox->SetNetFileList(FFileBox);
  FDirBox->SetDirLabel(FPathLabel);
  // Servers are far away: one CWD to where the user goes, whatever the depth.
  FDirBox->SetDirectWalk(true);
  // The mask has a field of its own: a selected name never becomes the filter.
  FFileBox->SetMask(kFirstMask);
  FMaskEdit->SetText(kFirstMask);
  // Shift- and Ctrl-click select several files, which drag together.
  FFileBox->SetMultiSelect(true);
  FFileBox->SetShowGlyphs(FGlyphSwitch->isChecked());

  // Every reported error was the last failure first, which the status line has shown; the
  // handler only keeps the library from opening a message box of its own.
  FDirBox->OnReportFTPErrors = [](const std::string &) {};
  FDirBox->OnLastFailure = [this](const std::string &text) { ShowFailure(text); };
  FDirBox->OnChange = [this](qm::TObject *) { ShowDirectory(); };
  FFileBox->OnChange = [this](qm::TObject *) { ShowSelection(); };
  FCommands = std::make_unique<FileCommands>(*FDirBox, *FFileBox);
  FCommands->Refuse = [this](const std::string &text) { SetStatus(text); };
  LinkTransfers();

  FMaskEdit->OnKeyPress = [this](qm::TObject *, char &key) {
    if (key != kEnter)
      return;
    FFileBox->SetMask(FMaskEdit->Text());
    key = 0;
  };
  connect(FDetailsSwitch, &QCheckBox::toggled, this,
          [this](bool on) { FFileBox->SetLongFormFiles(on); });
  connect(FGlyphSwitch, &QCheckBox::toggled, this,
          [this](bool on) { FFileBox->SetShowGlyphs(on); });
  connect(FConnectButton, &QPushButton::clicked, this, [this] { AskAndOpen(); });
  connect(FRefreshButton, &QPushButton::clicked, this, [this] { Refresh(); });
  BuildMenus();
}

void BrowserWindow::BuildMenus() {
  const auto add = [this](QMenu *menu, const QString &text, const QKeySequence &key,
                          std::function<void()> run) {
    QAction *action = menu->addAction(text);
    action->setShortcut(key);
    connect(action, &QAction::triggered, this, std::move(run));
    return action;
  };
  QMenu *server = menuBar()->addMenu("&Server");
  add(server, "&Connect...", QKeySequence::Open, [this] { AskAndOpen(); });
  add(server, "&Refresh", QKeySequence::Refresh, [this] { RefreshFocusedPane(); });
  add(server, "&Up one level", QKeySequence(Qt::ALT | Qt::Key_Up), [this] { GoUp(); });
  server->addSeparator();
  add(server, "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { close(); });

  // The boxes' own commands, which act only while their box has the focus; here they act on
  // the FTP file box (the directory box's Remove directory on its selected directory).
  QMenu *files = menuBar()->addMenu("&Files");
  for (QAction *action : FFileBox->actions())
    if (action != FTransferCommands->DownloadAction()) // in the Transfers menu
      files->addAction(action);
  if (QAction *remove = FCommands->RemoveDirectoryAction())
    files->addAction(remove);
  FTransferCommands->AddMenu(*menuBar());

  QMenu *view = menuBar()->addMenu("&View");
  for (QCheckBox *box : {FDetailsSwitch, FGlyphSwitch}) {
    QAction *action = view->addAction(box->text());
    action->setCheckable(true);
    action->setChecked(box->isChecked());
    connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
    connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
  }
  view->addAction(FLogPane->toggleViewAction());
  view->addAction(FCopyLogAction);
}

QWidget *BrowserWindow::FocusedPane() const {
  for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget())
    if (widget == FDirBox || widget == FFileBox || widget == FLocalDirectories ||
        widget == FLocalFiles)
      return widget;
  return nullptr;
}

void BrowserWindow::RefreshFocusedPane() {
  QWidget *pane = FocusedPane();
  if (pane != FLocalDirectories && pane != FLocalFiles) {
    Refresh();
    return;
  }
  // The local pane reads its directory again, or the nearest one that is still there.
  std::string directory = FLocalDirectories->Directory();
  while (!QDir(QString::fromStdString(directory)).exists() && directory != "/")
    directory = QFileInfo(QString::fromStdString(directory)).path().toStdString();
  SetLocalDirectory(directory);
  FLocalFiles->ReadFileNames();
  SetStatus("Read the local folder " + FLocalDirectories->Directory() + " again");
}

void BrowserWindow::GoUp() {
  QWidget *pane = FocusedPane();
  if (pane == FLocalDirectories || pane == FLocalFiles) {
    QDir directory(QString::fromStdString(FLocalDirectories->Directory()));
    if (directory.cdUp())
      SetLocalDirectory(directory.path().toStdString());
    return;
  }
  const qm::TDirRecObj *current = FDirBox->CurrentDir();
  const qm::TDirRecObj *parent = current ? current->Parent() : nullptr;
  if (!parent)
    return;
  FFailedSinceSettled = false;
  FAction = "open the directory";
  const std::string path = parent->Path();
  // A walk's target that ends with the separator is that directory, not a file in it.
  FDirBox->SetDirectory(
      path.ends_with(FDirBox->DirectorySeparator()) ? path : path + FDirBox->DirectorySeparator());
}

void BrowserWindow::FitToScreen(QSize preferred) {
  const QScreen *shown = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown) {
    resize(preferred);
    return;
  }
  // The frame the window system draws around the window takes room as well.
  const QRect room = shown->availableGeometry();
  const QSize frame = frameGeometry().size() - geometry().size();
  const QSize fitted = preferred.boundedTo(room.size() - frame);
  resize(fitted.expandedTo(minimumSizeHint().boundedTo(room.size() - frame)));
  move(room.topLeft() + QPoint((room.width() - frameGeometry().width()) / 2,
                               (room.height() - frameGeometry().height()) / 2));
}

bool BrowserWindow::eventFilter(QObject *watched, QEvent *event) {
  const auto *keyEvent =
      event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
  const int key = keyEvent ? keyEvent->key() : Qt::Key_unknown;
  // Backspace goes up in every pane, as Alt+Up does from the menu.
  if (key == Qt::Key_Backspace && keyEvent->modifiers() == Qt::NoModifier) {
    GoUp();
    return true;
  }
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  const bool doubleClick = event->type() == QEvent::MouseButtonDblClick;
  // Only for a command's event: a box being destroyed still sends events of its own.
  if (doubleClick || enter || key == Qt::Key_Delete || key == Qt::Key_F2 || key == Qt::Key_F7) {
    const bool inDirBox = watched == FDirBox || watched == FDirBox->viewport();
    const bool inFileBox = watched == FFileBox || watched == FFileBox->viewport();
    if (inDirBox || inFileBox) {
      FFailedSinceSettled = false;
      const bool opens = (doubleClick || enter) && (inDirBox || FFileBox->SelectedIsDir());
      FAction = opens ? "open the directory" : std::string();
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void BrowserWindow::Open(const FtpLocation &location, const std::string &password) {
  FSite.reset();
  qm::TFTPTLSSettings tls = FTLS;
  tls.Mode = location.TLS;
  Connect(location, password, tls, FSSH);
}

void BrowserWindow::OpenSite(const Site &site, const std::string &password) {
  FSites.SetLastSite(site.Name);
  Connect(site.Location(), password, site.TLS(FTLS), site.SSH(FSSH));
  FSite = site;
}

void BrowserWindow::Connect(const FtpLocation &location, const std::string &password,
                            const qm::TFTPTLSSettings &tls, const qm::TSSHSettings &ssh) {
  FLocation = location;
  FOpenTLS = tls;
  FOpenSSH = ssh;
  FAction = location.Path.empty() ? "log in" : "open the directory " + location.Path;
  SetStatus("Connecting to " + location.Host + " as " + location.User + "...");
  FFailedSinceSettled = false;
  FDirBox->ModifyServerDetails(location.Host, location.User, password);
  FDirBox->SetProtocol(location.Protocol);
  FDirBox->SetTLS(tls);
  FDirBox->SetSSH(ssh);
  FDirBox->Update();
  // The walk reaches a path that ends with a separator exactly; without one it stops in the
  // directory holding it, and ftp://host/pub/linux would open /pub.
  if (!location.Path.empty())
    FDirBox->SetDirectory(location.Path.ends_with('/') ? location.Path : location.Path + '/');
}

bool BrowserWindow::AskAndOpen() {
  ConnectDialog dialog(this);
  dialog.SetTLSMode(FTLS.Mode);
  dialog.KeptPassword = [](const Site &site) {
    std::string error;
    return secretstore::Read(site.Name, error);
  };
  dialog.SetSites(FSites.Sites(), FSites.LastSite());
  while (dialog.exec() == QDialog::Accepted) {
    std::string error;
    if (const std::optional<Site> site = dialog.ChosenSite(error)) {
      if (site->Name.empty()) {
        Connect(site->Location(), dialog.Password(), site->TLS(FTLS), site->SSH(FSSH));
        FSite.reset();
      } else {
        OpenSite(*site, dialog.Password());
        KeepSite(*site, dialog.Password());
      }
      return true;
    }
    dialog.ShowError(error);
  }
  return false;
}

void BrowserWindow::KeepSite(const Site &site, const std::string &password) {
  if (!site.KeepPassword) {
    FSites.Save(site);
    secretstore::Remove(site.Name);
    return;
  }
  std::string error;
  if (secretstore::Write(site.Name, password, error)) {
    FSites.Save(site);
  } else {
    Site withoutPassword = site;
    withoutPassword.KeepPassword = false;
    FSites.Save(withoutPassword);
    FFailedSinceSettled = true;
    SetStatus("The site " + site.Name +
                  " was kept without its password: the system's secret "
                  "store could not be reached, so you will be asked for it",
              error);
  }
}

void BrowserWindow::Refresh() {
  SetStatus("Reading the directory again...");
  FAction = "read the directory again";
  FFailedSinceSettled = false;
  FDirBox->Update();
}

void BrowserWindow::ShowFailure(const std::string &failure) {
  const qm::TFTPFailure &details = FDirBox->LastFailureDetails();
  const FailureText text = DescribeFailure(
      details, failure, {FLocation.Host, FLocation.User, FAction, FLocation.Protocol});
  if (details.Kind == qm::TFTPFailureKind::TLSFellBack) {
    // A warning of each login: the session goes on, and the status line and the padlock's
    // place say it is plain.
    AppendLog();
    FLog->appendPlainText(QString::fromStdString("! " + text.Summary));
    return;
  }
  FFailedSinceSettled = true;
  if (details.Kind == qm::TFTPFailureKind::CertificateRefused && details.HostKey) {
    SetStatus(text.Summary, text.Details);
    // A changed key is shown too, with both fingerprints, though it cannot be accepted.
    if (!FAsking && AskOnFailure)
      QTimer::singleShot(0, this, [this, shown = *details.HostKey] { AskHostKey(shown); });
    return;
  }
  const bool certificate =
      details.Kind == qm::TFTPFailureKind::CertificateRefused && details.Certificate;
  if (certificate && details.Certificate->AgainstPin) {
    // Another certificate than the one trusted: the server changed, or someone stands between.
    // Only the user can find out which, outside this window, so nothing is offered.
    SetStatus("The certificate of " + FLocation.Host +
                  " has changed, so nothing was sent: trusted is SHA-256 " + FOpenTLS.Fingerprint +
                  ", the server showed " + details.Certificate->Fingerprint +
                  ". Ask the server's owner before trusting the new one.",
              text.Details);
    return;
  }
  SetStatus(text.Summary, text.Details);
  if (FAsking || !AskOnFailure)
    return;
  if (certificate)
    QTimer::singleShot(0, this, [this, shown = *details.Certificate] { AskTrust(shown); });
  else if (details.Kind == qm::TFTPFailureKind::LoginRefused && !IsAnonymous(FLocation.User))
    QTimer::singleShot(0, this, [this] { AskPasswordAgain(); });
}

void BrowserWindow::AskTrust(const qm::TFTPCertificate &certificate) {
  FAsking = true;
  CertificateDialog dialog(FLocation.Host, certificate, this);
  dialog.exec();
  FAsking = false;
  const CertificateDialog::Answer answer = dialog.Chosen();
  if (answer == CertificateDialog::Answer::Cancel)
    return;
  qm::TFTPTLSSettings tls = FOpenTLS;
  tls.Fingerprint = certificate.Fingerprint; // the next handshake takes exactly this one
  Connect(FLocation, FDirBox->GetPassword(), tls, FOpenSSH);
  if (answer == CertificateDialog::Answer::TrustAlways) {
    // An address typed or given is kept as a site named by its host.
    Site pinned = FSite.value_or(SiteOf(FLocation, FOpenTLS));
    pinned.Fingerprint = certificate.Fingerprint;
    FSites.Save(pinned);
    FSite = pinned;
  }
}

void BrowserWindow::AskHostKey(const qm::TSSHHostKey &key) {
  FAsking = true;
  HostKeyDialog dialog(FLocation.Host, key, this);
  dialog.exec();
  FAsking = false;
  const HostKeyDialog::Answer answer = dialog.Chosen();
  if (answer == HostKeyDialog::Answer::Refuse)
    return;
  // The next connect takes exactly this key; accepted always, it goes into known_hosts, so
  // that later sessions know it without a pin.
  qm::TSSHSettings ssh = FOpenSSH;
  ssh.PinnedHostKeyFingerprint = key.Fingerprint;
  ssh.RememberPinnedHostKey = answer == HostKeyDialog::Answer::AcceptAlways;
  Connect(FLocation, FDirBox->GetPassword(), FOpenTLS, ssh);
}

void BrowserWindow::AskPasswordAgain() {
  FAsking = true;
  // "again" only after a password was refused: an SFTP login may have offered keys alone.
  const std::optional<std::string> password =
      AskPassword(FLocation.User, FLocation.Host, this, !FDirBox->GetPassword().empty());
  FAsking = false;
  if (!password)
    return;
  Connect(FLocation, *password, FOpenTLS, FOpenSSH);
  if (FSite && FSite->KeepPassword)
    KeepSite(*FSite, *password);
}

void BrowserWindow::ShowDirectory() {
  AppendLog(); // what led to this publication, without waiting for the next poll
  ShowSecurity();
  if (!FFailedSinceSettled)
    SetStatus(DirectorySummary());
  if (FDirBox->PendingCount() > 0)
    return;
  FFailedSinceSettled = false;
  if (OnSettled)
    OnSettled();
}

std::string BrowserWindow::DirectorySummary() const {
  const bool connected = FDirBox->Connected();
  const qm::TDirRecObj *current = FDirBox->CurrentDir();
  std::string status = connected && current ? FDirBox->GetUser() + "@" + FDirBox->GetHost() + "  " +
                                                  current->Path() + "  (" +
                                                  std::to_string(FFileBox->Count()) + " entries)"
                                            : "Not connected";
  if (connected && FDirBox->Security().FellBackToPlain)
    status += "  - not encrypted: the server refused TLS";
  return status;
}

void BrowserWindow::ShowSelection() {
  if (FFailedSinceSettled)
    return; // the failure stays the last word until the next command
  const std::vector<std::string> selected = FFileBox->SelectedFileNames();
  std::string status = DirectorySummary();
  if (selected.size() == 1)
    status += "  - " + selected.front();
  else if (selected.size() > 1)
    status += "  - " + std::to_string(selected.size()) + " selected";
  SetStatus(status);
}

void BrowserWindow::ShowSecurity() {
  if (!FDirBox->Connected()) {
    FSecurity->clear();
    return;
  }
  const qm::TFTPSessionSecurity security = FDirBox->Security();
  if (security.TLSVersion.empty()) {
    FSecurity->setText(security.FellBackToPlain ? "\u26A0 Not encrypted (TLS refused)"
                                                : "Not encrypted");
    return;
  }
  FSecurity->setText(QString::fromUtf8("\U0001F512 ") +
                     QString::fromStdString(security.TLSVersion) +
                     (security.DataProtected ? ", data protected" : ", data NOT protected"));
}

void BrowserWindow::SetStatus(const std::string &text, const std::string &details) {
  FStatus->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
  FDetails->setText(
      details.empty() ? QString()
                      : "Details: " + QString::fromUtf8(details.data(), qsizetype(details.size())));
  FDetails->setVisible(!details.empty());
}

QString BrowserWindow::StatusText() const {
  return FStatus->text();
}

QString BrowserWindow::DetailsText() const {
  return FDetails->text();
}

QString BrowserWindow::SecurityText() const {
  return FSecurity->text();
}

QString BrowserWindow::LogText() const {
  return FLog->toPlainText();
}

} // namespace ftpbrowse
