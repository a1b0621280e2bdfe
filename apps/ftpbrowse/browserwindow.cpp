#include "browserwindow.h"

#include "connectdialog.h"
#include "dirbox/netdirbox.h"
#include "dirtree/dirrecobj.h"
#include "failuretext.h"
#include "filebox/netfilebox.h"
#include "filecommands.h"
#include "ftpworker/dirthread.h"
#include "localbox/localfilebox.h"
#include "platform/directorylistbox.h"
#include "platform/edit.h"
#include "platform/inouterror.h"
#include "platform/label.h"
#include "transferlist.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace ftpbrowse {

namespace {
constexpr char kEnter = 13;
constexpr char kFirstMask[] = "*.*";

// A control of the form, placed as the next pane of the splitter.
template <typename Control> Control *AddPane(qm::TComponent &form, QSplitter &splitter) {
  auto *control = new Control(&form);
  control->SetParent(&splitter);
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

  auto *panes = new QSplitter(central);
  FDirBox = AddPane<qm::TINetDirBx>(*FForm, *panes);
  FFileBox = AddPane<qm::TINetFileBx>(*FForm, *panes);
  panes->addWidget(BuildLocalPane(panes));
  panes->setStretchFactor(1, 2);
  column->addWidget(panes, 1);
  FTransfers = new TransferList(FDirBox->Transfers(), central);
  column->addWidget(FTransfers);

  setCentralWidget(central);
  FStatus = new QLabel(this);
  FStatus->setTextFormat(Qt::PlainText); // server texts are shown, never interpreted
  statusBar()->addWidget(FStatus, 1);
}

QWidget *BrowserWindow::BuildLocalPane(QWidget *parent) {
  auto *pane = new QSplitter(Qt::Vertical, parent);
  FLocalDirectories = AddPane<qm::TDirectoryListBox>(*FForm, *pane);
  FLocalFiles = AddPane<qm::TLclFileBx>(*FForm, *pane);
  FLocalFiles->SetShowGlyphs(true);
  FLocalDirectories->SetFileList(FLocalFiles);
  // Where the browser was started, as a file dialog opens; the home directory when that is
  // unreadable.
  try {
    FLocalDirectories->SetDirectory(QDir::currentPath().toStdString());
  } catch (const qm::EInOutError &) {
    FLocalDirectories->SetDirectory(QDir::homePath().toStdString());
  }
  return pane;
}

void BrowserWindow::LinkControls() {
  FDirBox->SetNetFileList(FFileBox);
  FDirBox->SetDirLabel(FPathLabel);
  // Servers are far away: one CWD to where the user goes, whatever the depth.
  FDirBox->SetDirectWalk(true);
  FFileBox->SetFileEdit(FMaskEdit);
  FFileBox->SetMask(kFirstMask);
  FFileBox->SetShowGlyphs(FGlyphSwitch->isChecked());

  // A reported error is also the last failure: both show the same text.
  FDirBox->OnReportFTPErrors = [this](const std::string &text) { ShowFailure(text); };
  FDirBox->OnLastFailure = [this](const std::string &text) { ShowFailure(text); };
  FDirBox->OnChange = [this](qm::TObject *) { ShowDirectory(); };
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
  connect(new QShortcut(QKeySequence::Refresh, this), &QShortcut::activated, this,
          [this] { Refresh(); });
}

void BrowserWindow::Open(const FtpLocation &location, const std::string &password) {
  SetStatus("Connecting to " + location.Host + " as " + location.User + "...");
  FFailedSinceSettled = false;
  FDirBox->ModifyServerDetails(location.Host, location.User, password);
  qm::TFTPTLSSettings tls = FTLS;
  tls.Mode = location.TLS;
  FDirBox->SetTLS(tls);
  FDirBox->Update();
  // The walk reaches a path that ends with a separator exactly; without one it stops in the
  // directory holding it, and ftp://host/pub/linux would open /pub.
  if (!location.Path.empty())
    FDirBox->SetDirectory(location.Path.ends_with('/') ? location.Path : location.Path + '/');
}

bool BrowserWindow::AskAndOpen() {
  ConnectDialog dialog(this);
  dialog.SetTLSMode(FTLS.Mode);
  while (dialog.exec() == QDialog::Accepted) {
    std::string error;
    if (const std::optional<FtpLocation> location = dialog.Location(error)) {
      Open(*location, dialog.Password());
      return true;
    }
    dialog.ShowError(error);
  }
  return false;
}

void BrowserWindow::Refresh() {
  SetStatus("Reading the directory again...");
  FFailedSinceSettled = false;
  FDirBox->Update();
}

void BrowserWindow::ShowFailure(const std::string &failure) {
  FFailedSinceSettled = true;
  SetStatus(DescribeFailure(failure));
}

void BrowserWindow::ShowDirectory() {
  const qm::TFTPDirThread *worker = FDirBox->FTPThread();
  const bool connected = worker && worker->Connected();
  const qm::TDirRecObj *current = FDirBox->CurrentDir();
  if (!FFailedSinceSettled)
    SetStatus(connected && current
                  ? FDirBox->GetUser() + "@" + FDirBox->GetHost() + "  " + current->Path() + "  (" +
                        std::to_string(FFileBox->Count()) + " entries)"
                  : "Not connected");
  if (!worker || worker->PendingCount() > 0)
    return;
  FFailedSinceSettled = false;
  if (OnSettled)
    OnSettled();
}

void BrowserWindow::SetStatus(const std::string &text) {
  FStatus->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QString BrowserWindow::StatusText() const {
  return FStatus->text();
}

} // namespace ftpbrowse
