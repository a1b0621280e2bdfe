#pragma once

#include "ftpclient/tlssettings.h"
#include "ftpurl.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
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
class TransferList;

// The browser's window: the directory box and the file box side by side under the path label,
// a mask edit that is the file box's edit, switches for detail columns and glyphs, a refresh
// command, the file commands, a local pane (a directory list and the local file box) and a
// status line that tells what the worker did or why it failed. It uses only the
// controls' public operations, as any host would; the network work runs in the box's worker.
class BrowserWindow : public QMainWindow {
public:
  explicit BrowserWindow(QWidget *parent = nullptr);
  ~BrowserWindow() override;

  // What certificates are checked against from Open on, and the security the connect dialog
  // offers first; the location says how each session is secured.
  void SetTLS(const qm::TFTPTLSSettings &tls) { FTLS = tls; }
  // Logs in with the location's user and password, in the background, then goes to its path.
  void Open(const FtpLocation &location, const std::string &password);
  // Asks for a server in the connect dialog and opens it; false when the user cancelled.
  bool AskAndOpen();
  // Lists the current directory again (logging in again when the details changed).
  void Refresh();

  QString StatusText() const;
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

  // Runs after each publication of the directory box that leaves no request waiting.
  std::function<void()> OnSettled;

private:
  void BuildControls();
  QWidget *BuildLocalPane(QWidget *parent);
  void LinkControls();
  // Drags between the FTP file box and the local box (transferdrags.cpp).
  void LinkTransfers();
  void DownloadDropped(const qm::TNetFileDrag &drag);
  void UploadDropped(const LocalFileDrag &drag);
  void ShowFailure(const std::string &failure);
  void ShowDirectory();
  void SetStatus(const std::string &text);

  qm::TFTPTLSSettings FTLS;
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
  qm::TDirectoryListBox *FLocalDirectories = nullptr;
  qm::TLclFileBx *FLocalFiles = nullptr;
  TransferList *FTransfers = nullptr;
  std::unique_ptr<FileCommands> FCommands;
  // A failure came since the window last settled: the publications until it settles again keep
  // the failure in the status line instead of the directory's summary.
  bool FFailedSinceSettled = false;
};

} // namespace ftpbrowse
