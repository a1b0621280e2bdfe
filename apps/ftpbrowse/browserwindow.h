#pragma once

#include "ftpclient/errors.h"
#include "ftpclient/tlssettings.h"
#include "ftpurl.h"
#include "sites.h"

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QCheckBox;
class QDockWidget;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qm {
class TComponent;
class TDirectoryListBox;
class TEdit;
class TINetDirBx;
class TINetFileBx;
class TLabel;
class TLclFileBx;
class TNetFileDrag;
} // namespace qm

namespace ftpbrowse {

class FileCommands;
class LocalFileDrag;
class TransferCommands;
class TransferList;

// The browser's window: a menu bar with every command and its key, the directory box and the
// file box side by side under the path label, a mask field of its own, switches for detail
// columns and glyphs, a refresh command, the file commands, a local pane (a directory list and
// the local file box), a status
// line that tells what the worker did or why it failed (the library's own text in a details
// line beneath), a padlock that tells how the session is secured, and a dockable log of the
// commands sent and the replies' codes. It uses only the controls' public operations, as any
// host would; the network work runs in the box's worker.
class BrowserWindow : public QMainWindow {
public:
  explicit BrowserWindow(QWidget *parent = nullptr);
  ~BrowserWindow() override;

  // What certificates are checked against from Open on, and the security the connect dialog
  // offers first; the location says how each session is secured.
  void SetTLS(const qm::TFTPTLSSettings &tls) { FTLS = tls; }
  // What SFTP sessions check host keys against and log in with from Open on; a host key the
  // user accepts is pinned over it for the window's location.
  void SetSSH(const qm::TSSHSettings &ssh) { FSSH = ssh; }
  // Logs in with the location's user and password, in the background, then goes to its path.
  void Open(const FtpLocation &location, const std::string &password);
  // Opens a kept site with its certificate checks; the password as for Open. It becomes the
  // site the connect dialog offers first, and a certificate trusted always is pinned in it.
  void OpenSite(const Site &site, const std::string &password);
  // Asks for a server in the connect dialog and opens it; false when the user cancelled. A
  // named entry is kept as a site, its password in the secret store when asked to.
  bool AskAndOpen();
  // Lists the current directory again (logging in again when the details changed).
  void Refresh();
  // F5: the local pane reads its folder again while it has the focus; otherwise Refresh.
  void RefreshFocusedPane();
  // Backspace, Alt+Up: the pane with the focus goes to the directory above (the FTP boxes
  // unless the local pane has it).
  void GoUp();
  // The local pane shows the directory (the home directory when it cannot be read).
  void SetLocalDirectory(const std::string &directory);
  // Takes the preferred size, or as much of it as the screen's available area holds with the
  // window's frame, and centres the window there.
  void FitToScreen(QSize preferred);

  QString StatusText() const;
  // The library's own text of the last failure; empty after a success.
  QString DetailsText() const;
  // The padlock and what it stands for: the TLS version and whether data is protected.
  QString SecurityText() const;
  QString LogText() const;
  QDockWidget *LogPane() const { return FLogPane; }
  QPushButton *CopyLogButton() const { return FCopyLog; }
  SiteList &Sites() { return FSites; }
  qm::TINetDirBx *DirBox() const { return FDirBox; }
  qm::TINetFileBx *FileBox() const { return FFileBox; }
  qm::TLabel *PathLabel() const { return FPathLabel; }
  qm::TEdit *MaskEdit() const { return FMaskEdit; }
  QCheckBox *DetailsSwitch() const { return FDetailsSwitch; }
  QCheckBox *GlyphSwitch() const { return FGlyphSwitch; }
  QPushButton *RefreshButton() const { return FRefreshButton; }
  QPushButton *ConnectButton() const { return FConnectButton; }
  FileCommands &Commands() const { return *FCommands; }
  qm::TDirectoryListBox *LocalDirectories() const { return FLocalDirectories; }
  qm::TLclFileBx *LocalFiles() const { return FLocalFiles; }
  TransferList *Transfers() const { return FTransfers; }
  TransferCommands &Transferring() const { return *FTransferCommands; }

  // Runs after each publication of the directory box that leaves no request waiting.
  std::function<void()> OnSettled;
  // Whether a failure the user can answer (an unknown certificate, a refused password) asks;
  // off for a window nobody watches, which shows the failure only.
  bool AskOnFailure = true;

protected:
  // A command given in one of the FTP boxes starts anew: its outcome replaces what the status
  // line says of the last one. Backspace in any of the boxes goes up (GoUp).
  bool eventFilter(QObject *watched, QEvent *event) override;
  // While transfers run, closing asks first (transfercommands.cpp).
  void closeEvent(QCloseEvent *event) override;

private:
  void BuildControls();
  void BuildMenus();
  // The box or local list that has the focus, or holds the widget that has it; nil for none.
  QWidget *FocusedPane() const;
  QWidget *BuildLocalPane(QWidget *parent);
  void LinkControls();
  // Drags between the FTP file box and the local box (transferdrags.cpp).
  void LinkTransfers();
  void DownloadDropped(const qm::TNetFileDrag &drag);
  void UploadDropped(const LocalFileDrag &drag);
  QDockWidget *BuildLogPane();
  // Logs in to the location with the certificate checks (FTP) or SSH settings (SFTP) given.
  void Connect(const FtpLocation &location, const std::string &password,
               const qm::TFTPTLSSettings &tls, const qm::TSSHSettings &ssh);
  void ShowFailure(const std::string &failure);
  void ShowDirectory();
  // Who is where, and how many entries the directory has; "Not connected" without a session.
  std::string DirectorySummary() const;
  // The summary with the file box's selection: the name selected, or how many.
  void ShowSelection();
  void ShowSecurity();
  void AppendLog();
  void SetStatus(const std::string &text, const std::string &details = std::string());
  // What follows a failure that the user can answer: a certificate or a host key to trust, a
  // password to type again. They run once the worker's hand-over has ended.
  void AskTrust(const qm::TFTPCertificate &certificate);
  void AskHostKey(const qm::TSSHHostKey &key);
  void AskPasswordAgain();
  // Keeps the site as changed, and its password when it keeps one; says so when the secret
  // store could not take it.
  void KeepSite(const Site &site, const std::string &password);

  qm::TFTPTLSSettings FTLS;
  qm::TSSHSettings FSSH;
  SiteList FSites;
  // What the window last opened: the location, its certificate checks or SSH settings, and the
  // site it came from (none for an address); the password is the box's. Open and OpenSite set
  // the site, Connect keeps it.
  FtpLocation FLocation;
  qm::TFTPTLSSettings FOpenTLS;
  qm::TSSHSettings FOpenSSH;
  std::optional<Site> FSite;
  std::string FAction;  // what the user asked for last, for the failure's words
  bool FAsking = false; // a prompt after a failure is open
  // Owns the controls; freed first, while the window they sit in is whole.
  std::unique_ptr<qm::TComponent> FForm;
  qm::TINetDirBx *FDirBox = nullptr;
  qm::TINetFileBx *FFileBox = nullptr;
  qm::TLabel *FPathLabel = nullptr;
  qm::TEdit *FMaskEdit = nullptr;
  QCheckBox *FDetailsSwitch = nullptr;
  QCheckBox *FGlyphSwitch = nullptr;
  QPushButton *FRefreshButton = nullptr;
  QPushButton *FConnectButton = nullptr;
  QLabel *FStatus = nullptr;
  QLabel *FDetails = nullptr;
  QLabel *FSecurity = nullptr;
  QDockWidget *FLogPane = nullptr;
  QPlainTextEdit *FLog = nullptr;
  QPushButton *FCopyLog = nullptr;
  QAction *FCopyLogAction = nullptr; // the button's command, in the menu too
  std::size_t FLogLines = 0;         // trace lines shown in the log
  qm::TDirectoryListBox *FLocalDirectories = nullptr;
  qm::TLclFileBx *FLocalFiles = nullptr;
  TransferList *FTransfers = nullptr;
  std::unique_ptr<FileCommands> FCommands;
  std::unique_ptr<TransferCommands> FTransferCommands;
  // A failure came since the window last settled: the publications until it settles again keep
  // the failure in the status line instead of the directory's summary.
  bool FFailedSinceSettled = false;
  // The transfer whose failure the status line shows ("download name > folder"); empty when
  // none.
  std::string FFailedTransfer;
};

} // namespace ftpbrowse
