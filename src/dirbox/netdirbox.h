#pragma once

#include "dirtree/dirrecobj.h"
#include "filebox/netfiledrag.h"
#include "ftpclient/errors.h"
#include "ftpclient/remoteclient.h"
#include "ftpclient/tlssettings.h"
#include "ftpworker/actions.h"
#include "ftpworker/workerview.h"
#include "platform/listbox.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qm {

class TBitmap;
class TDirRecObj;
class TFTPDirThread;
class TINetFileBx;
class TLabel;
class TStringList;
class TTransferQueue;
enum class TTransferDirection : std::uint8_t;

// Character height of a font (ascent plus descent), from which the FTP boxes set their item
// height.
int GetFontHeight(const QFont &font);

// The FTP directory box: the server and user, the path from the start directory down to the
// current one, and the current directory's subdirectories. It never talks to the network: each
// operation queues a request for its worker thread, which hands the results back in its
// hand-overs on the user-interface thread, through the box's TWorkerView side.
class TINetDirBx : public TCustomListBox, public TWorkerView {
  // Gives the widget its class name, which Qt Designer checks the controls it makes against.
  Q_OBJECT
  // The server details that a form sets. The password is no property: a form writer saves every
  // readable one, and a form file would hold it in the clear. The host sets it in code.
  Q_PROPERTY(QString host READ HostText WRITE SetHostText)
  Q_PROPERTY(QString user READ UserText WRITE SetUserText)
  // How the connection is secured, and what the server's certificate is checked against: the
  // system's trust store and the host name, a CA file instead of the store, or a SHA-256
  // fingerprint that pins one certificate (a self-signed server).
  Q_PROPERTY(FTPSMode ftpsMode READ FTPSModeValue WRITE SetFTPSModeValue)
  Q_PROPERTY(QString tlsFingerprint READ TLSFingerprintText WRITE SetTLSFingerprintText)
  Q_PROPERTY(QString tlsCAFile READ TLSCAFileText WRITE SetTLSCAFileText)
  // The protocol the box and its transfers speak.
  Q_PROPERTY(RemoteProtocol protocol READ RemoteProtocolValue WRITE SetRemoteProtocolValue)
  // Over SFTP: the known_hosts file host keys are checked against (empty: the user's), the key
  // files to log in with, whether the SSH agent is asked, and the SHA-256 fingerprint of an
  // unknown host key the user accepted (TSSHSettings).
  Q_PROPERTY(QString sshKnownHostsFile READ SSHKnownHostsFileText WRITE SetSSHKnownHostsFileText)
  Q_PROPERTY(QStringList sshKeyFiles READ SSHKeyFilesList WRITE SetSSHKeyFilesList)
  Q_PROPERTY(bool sshUseAgent READ SSHUseAgent WRITE SetSSHUseAgent)
  Q_PROPERTY(QString sshHostKeyFingerprint READ SSHHostKeyFingerprintText WRITE
                 SetSSHHostKeyFingerprintText)
  // How the worker walks to a directory (below).
  Q_PROPERTY(bool directWalk READ DirectWalk WRITE SetDirectWalk)

public:
  // TFTPTLSMode as a form shows it, value for value.
  enum class FTPSMode { Off, Required, WhenAvailable, Implicit };
  Q_ENUM(FTPSMode)
  // TRemoteProtocol as a form shows it, value for value.
  enum class RemoteProtocol { FTP, SFTP };
  Q_ENUM(RemoteProtocol)

  explicit TINetDirBx(TComponent *owner = nullptr);
  // As code generated from a form makes it: owned by, and shown in, its parent widget.
  explicit TINetDirBx(QWidget *parent) : TINetDirBx() { Widget()->setParent(parent); }
  ~TINetDirBx() override;

  // Rebuilds the list when the worker is logged in with the box's details, changes server
  // otherwise. Hides QWidget::update on purpose: callers holding a QWidget still repaint.
  void Update();
  // Update at most once in five minutes unless forced; true when an update was started.
  bool TryUpdate(bool force);
  void RefreshIfFileInDirectory(const std::string &fileName);

  void ModifyServerDetails(const std::string &host, const std::string &user,
                           const std::string &password);
  std::string GetHost() const { return FServer.HostName; }
  std::string GetUser() const { return FServer.UserName; }
  std::string GetPassword() const { return FServer.Password; }
  void SetHost(const std::string &host) { ModifyServerDetails(host, "", ""); }
  void SetUser(const std::string &user) { ModifyServerDetails("", user, ""); }
  void SetPassword(const std::string &password) { ModifyServerDetails("", "", password); }
  // Off by default. Like the other details, used from the next Update on, which counts a
  // change as a change of server.
  const TFTPTLSSettings &GetTLS() const { return FTLS; }
  void SetTLS(const TFTPTLSSettings &tls) { FTLS = tls; }
  // FTP by default; like the TLS setting, used from the next Update on, which counts a change as
  // a change of server.
  TRemoteProtocol GetProtocol() const { return FProtocol; }
  void SetProtocol(TRemoteProtocol protocol) { FProtocol = protocol; }
  // The scheme of the URLs that a drag of the box's paths carries, by the protocol and TLS.
  TNetFileDrag::Scheme DragScheme() const;
  // Defaults (the user's known_hosts, the agent, no key files, nothing pinned); used over SFTP
  // only, from the next Update on, which counts a change as a change of server. A host that
  // was given a refused unknown host key (LastFailureDetails().HostKey) and whose user
  // accepts it sets PinnedHostKeyFingerprint and updates again.
  const TSSHSettings &GetSSH() const { return FSSH; }
  void SetSSH(const TSSHSettings &ssh) { FSSH = ssh; }

  // How the worker walks to a directory: one directory at a time, reading the server's working
  // directory after each move (false, the default), or sent there with one CWD and one PWD
  // (true), which costs a few round trips at any depth on a slow link. Both grow the same tree
  // and end in the same directory; the direct walk goes step by step where the server does not
  // go where it is sent, and for the directories it makes.
  bool DirectWalk() const { return FDirectWalk; }
  void SetDirectWalk(bool direct);

  // Request launchers.
  void LaunchChangeServer(const TFTPServerRecord &server);
  void LaunchBuildList();
  void LaunchResetFTPDir();
  void LaunchSetMakeDirectory(const std::string &path, bool create);
  void SetDirectory(const std::string &path) { LaunchSetMakeDirectory(path, false); }
  // A rename never replaces what already has the new name on the server unless replaceExisting,
  // or OnConfirmReplace agrees; otherwise it is refused and reported.
  void LaunchRename(const std::string &oldName, const std::string &newName,
                    bool replaceExisting = false);
  void DeleteFile(const std::string &fileName);
  // The flag has no effect; the names are copied, so the caller may change its list at once.
  void DeleteListOfFiles(const TStringList &names, bool unused = false);
  void DeleteDirectoryRecord(const std::string &directory);

  // The worker's lists of the current directory; nil without a worker.
  TStringList *ListOfCurrentFilesInDir() const;
  TStringList *ExtendedFileList() const;
  char DirectorySeparator() const;
  bool UnixDirStructure() const;

  TINetFileBx *NetFileList() const { return FNetFileList; }
  void SetNetFileList(TINetFileBx *fileBox);
  TLabel *DirLabel() const { return FDirLabel; }
  void SetDirLabel(TLabel *label) { FDirLabel = label; }

  // Whether a connection error reaches the user: true for ten socket error numbers read from
  // characters 12 to 19 of the text.
  static bool ShouldShow(const std::string &errorText);

  // What the worker's hand-over calls.
  void BuildList(TStringList *names);
  // Makes part of the next rebuild for the current node (its subdirectory lines) and of the
  // linked file box's reread ahead, until the deadline, while both keep showing what they show;
  // true once all of it is made. The next rebuild and reread take what was made, whole, where
  // it still fits. The worker runs it in slices before it publishes.
  bool StageRebuild(TDirRecObj *current, std::chrono::steady_clock::time_point deadline) override;
  std::string BldRootDirectory();
  std::string GetDirectory();
  std::string FullDirectoryName() const;
  void SetDirLabelCaption();
  virtual void Change();
  void ResetItemHeight();
  // The tab-separated details line of a listing line whose entry is name; empty for an entry
  // that is not shown. The worker calls it while it lists.
  std::string ReconstructFileDetails(const std::string &name, const std::string &line) const;

  // Synchronous queries: they wait for the worker's answer while the application's messages
  // run, and give up after about 10.5 s (existence) or 60.5 s (listing). ynDontKnow without a
  // worker, during a query of the same kind, from inside a hand-over of this box's worker (it
  // waits, so it cannot answer), for an empty name, and when no answer came.
  TYesNoDontKnow FileExists(const std::string &fileName);
  TYesNoDontKnow ReadAllFilesInNetDirectory(const std::string &directory,
                                            const std::string &secondText, TStringList *target,
                                            int levels, int maxFiles);
  // The callbacks of the two query requests, on the user-interface thread; not for other callers.
  void FileExistsReturn(const TStringList *answer);
  void ReadAllFilesInNetDirectoryReturn(const TStringList *answer);
  // The clock the queries' waits count their passes by; replaceable for tests.
  std::function<std::chrono::steady_clock::time_point()> QueryClock;

  // A drag of the directory of the selected line (the current one while none is); nil
  // without a current directory or for a line that names none. The platform frees it.
  TNetFileDrag *GetDragObject();

  // Downloads and uploads for this box's server (the details it holds when each is queued),
  // on a thread and a connection of their own, made on first use: browsing goes on beside
  // them. Its events report progress and ends on the user-interface thread.
  TTransferQueue &Transfers();
  // A server file or directory into a local folder, a local file or directory into a server
  // directory; the transfer's id. An existing target is kept unless overwrite.
  int Download(const std::string &serverPath, const std::string &localFolder,
               bool overwrite = false);
  int Upload(const std::string &localPath, const std::string &serverFolder, bool overwrite = false);

  TFTPDirThread *FTPThread() const { return FFTPThread.get(); }
  TDirRecObj *CurrentDir() const { return FCurrentDir; }
  const TFTPServerRecord &Server() const { return FServer; }
  const std::string &DirectoryText() const { return FDirectoryText; }

  // The clock of TryUpdate, in days (the fraction is the time of day); replaceable for tests.
  std::function<double()> Now;

  std::function<void(const std::string &text)> OnReportFTPErrors;
  // Asked on the user-interface thread when a rename's new name exists on the server (or the
  // server cannot tell): true replaces it. Without a handler the rename is refused.
  std::function<bool(const std::string &existing)> OnConfirmReplace;
  std::function<void(TObject *sender)> OnChange;
  // The worker's last failure, also one it sends only to the debugger output (a refused login
  // or walk), so that a host can tell its user why; empty until the first. OnLastFailure fires
  // on the user-interface thread for every failure, after LastFailure holds its text.
  const std::string &LastFailure() const { return FLastFailure; }
  // What kind of failure LastFailure is (and the certificate, for a refused one), set with it.
  const TFTPFailure &LastFailureDetails() const { return FLastFailureDetails; }
  // How the worker's session with the server is secured now. A "when available" session that
  // the server kept plain says so through OnLastFailure as well (TFTPFailureKind::TLSFellBack).
  TFTPSessionSecurity Security() const;
  std::function<void(const std::string &text)> OnLastFailure;
  // Whether the worker's client is connected now; false without a worker.
  bool Connected() const;
  // Requests waiting for the worker, not counting the one it carries out; 0 without a worker.
  int PendingCount() const;
  // The worker's trace of commands (the password as ****), replies and changes of state, for a
  // log the host shows: switched on, and the lines from first on appended to lines; the count of
  // lines so far is returned. Nothing without a worker.
  void SetTraceEnabled(bool enabled);
  std::size_t TraceSince(std::size_t first, std::vector<std::string> &lines) const;

  std::unique_ptr<TBitmap> HostBMP;
  std::unique_ptr<TBitmap> NoHostBMP;
  std::unique_ptr<TBitmap> ExeBMP;
  std::unique_ptr<TBitmap> UnknownBMP;
  std::unique_ptr<TBitmap> ClosedFolderBMP;
  std::unique_ptr<TBitmap> OpenFolderBMP;
  std::unique_ptr<TBitmap> CurrentFolderBMP;
  std::unique_ptr<TBitmap> TextBMP;
  std::unique_ptr<TBitmap> PictureBMP;
  // A link to a directory, and a link whose target cannot be read.
  std::unique_ptr<TBitmap> LinkedFolderBMP;
  std::unique_ptr<TBitmap> BrokenLinkBMP;

protected:
  void Notification(TComponent *component, TOperation operation) override;
  void CreateWnd() override;
  void FontChanged() override;
  void DrawItem(int index, const QRect &rect, TOwnerDrawState state) override;
  // A double-click, or Enter, goes to the directory of the selected line (one level up from
  // the root line).
  void DblClick() override;
  void KeyPress(char &key) override;
  // While a drag the host accepts passes over the left third, the selection follows it.
  void DragOver(TObject *source, int x, int y, TDragState state, bool &accept) override;
  virtual void ReadBitmaps();

private:
  QString HostText() const { return QString::fromStdString(GetHost()); }
  QString UserText() const { return QString::fromStdString(GetUser()); }
  void SetHostText(const QString &host) { SetHost(host.toStdString()); }
  void SetUserText(const QString &user) { SetUser(user.toStdString()); }
  FTPSMode FTPSModeValue() const { return static_cast<FTPSMode>(FTLS.Mode); }
  void SetFTPSModeValue(FTPSMode mode) { FTLS.Mode = static_cast<TFTPTLSMode>(mode); }
  QString TLSFingerprintText() const { return QString::fromStdString(FTLS.Fingerprint); }
  void SetTLSFingerprintText(const QString &pin) { FTLS.Fingerprint = pin.toStdString(); }
  QString TLSCAFileText() const { return QString::fromStdString(FTLS.CAFile); }
  void SetTLSCAFileText(const QString &file) { FTLS.CAFile = file.toStdString(); }
  RemoteProtocol RemoteProtocolValue() const { return static_cast<RemoteProtocol>(FProtocol); }
  void SetRemoteProtocolValue(RemoteProtocol protocol) {
    FProtocol = static_cast<TRemoteProtocol>(protocol);
  }
  QString SSHKnownHostsFileText() const { return QString::fromStdString(FSSH.KnownHostsFile); }
  void SetSSHKnownHostsFileText(const QString &file) { FSSH.KnownHostsFile = file.toStdString(); }
  QStringList SSHKeyFilesList() const;
  void SetSSHKeyFilesList(const QStringList &files);
  bool SSHUseAgent() const { return FSSH.UseAgent; }
  void SetSSHUseAgent(bool use) { FSSH.UseAgent = use; }
  QString SSHHostKeyFingerprintText() const {
    return QString::fromStdString(FSSH.PinnedHostKeyFingerprint);
  }
  void SetSSHHostKeyFingerprintText(const QString &pin) {
    FSSH.PinnedHostKeyFingerprint = pin.toStdString();
  }
  // What the next change of server logs in with beside the server record.
  TConnectionSettings ConnectionSettings() const {
    return TConnectionSettings::Of(FProtocol, FTLS, FSSH);
  }
  int Transfer(TTransferDirection direction, const std::string &source, const std::string &target,
               bool overwrite);

  // The worker's view of the box (TWorkerView): its hand-overs call these.
  TWorkerGlyphs Glyphs() const override;
  TObject *BeginBusy() override;
  void EndBusy() override;
  void Publish(const TFTPServerRecord &server, TDirRecObj *current, const std::string &path,
               TStringList *dirNames, bool noTree) override;
  void Published() override { Change(); }
  TDirRecObj *ShownDir() const override { return FCurrentDir; }
  void ForgetShownDir(bool lines) override;
  void RecordFailure(const std::string &text, const TFTPFailure &failure) override;
  void ReportError(const std::string &text) override;
  bool ShowsConnectionFailure(const std::string &text) const override { return ShouldShow(text); }
  bool ConfirmReplace(const std::string &existing) override;
  TViewSelection Selection() const override;
  void Reselect(const TViewSelection &selection, char separator) override;

  void Push(TFTPCompActionList *request);
  void PushSimple(TFTPActions action, const std::string &param = std::string());
  void AddRootLine(TBitmap *glyph);
  // The subdirectory lines of a node, made a piece at a time.
  struct ChildLines {
    TDirRecObj *node = nullptr;
    TDirRecObj::ChildListState state;
    TDirRecObj *next = nullptr; // the next child to take, once started
    bool started = false;
    Items lines;
  };
  // Throws the lines away and starts new ones unless they were made from the node's present
  // child list.
  static void DiscardStaleLines(std::unique_ptr<ChildLines> &lines, TDirRecObj &node);
  // Takes children into the lines until all are taken (true) or the deadline passed.
  static bool ContinueChildLines(ChildLines &lines,
                                 std::optional<std::chrono::steady_clock::time_point> deadline);
  // Adds a line for each child of the current node, with the closed-folder glyph.
  void AddChildLines();
  bool HasWorker() const { return FFTPThread != nullptr; }
  std::string DraggedDirectory() const;
  // The queries: a query may be made now; the wait for its answer.
  bool CanQuery(bool busy) const;
  enum class WaitEnd { Answered, GaveUp, BoxGone };
  WaitEnd WaitForAnswer(const bool &done, int passes);

  // Each query's request carries a number; only the answer with the number of the query
  // waiting now is taken, so a late answer to one that gave up never reaches the next.
  std::uint64_t FQueryNumber = 0;
  std::string FExistsName;
  bool FExistsDone = false;
  bool FExistsBusy = false;
  std::uint64_t FExistsQuery = 0;
  bool FListAllDone = false;
  bool FListAllBusy = false;
  TStringList *FListAllTarget = nullptr;
  std::uint64_t FListAllQuery = 0;
  TYesNoDontKnow FListAllAnswer = TYesNoDontKnow::ynDontKnow;
  // Cleared by the destructor: a query whose wait ran the box's destruction touches nothing.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);

  double FLastUpdate = 0;
  std::unique_ptr<TFTPDirThread> FFTPThread;
  std::unique_ptr<TTransferQueue> FTransfers;
  TLabel *FDirLabel = nullptr;
  TINetFileBx *FNetFileList = nullptr;
  TFTPServerRecord FServer;
  TFTPTLSSettings FTLS;
  TRemoteProtocol FProtocol = TRemoteProtocol::FTP;
  TSSHSettings FSSH;
  TDirRecObj *FCurrentDir = nullptr;
  std::unique_ptr<ChildLines> FStagedLines; // made ahead for the next rebuild
  std::int16_t FCursorBeforeBusy = 0;       // both boxes get it back when the worker is done
  std::string FDirectoryText;
  std::string FLastFailure;        // written by the worker's failure hand-over
  TFTPFailure FLastFailureDetails; // written with it
  bool FDirectWalk = false;
};

} // namespace qm
