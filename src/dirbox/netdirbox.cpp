#include "dirbox/netdirbox.h"

#include "dirtree/dirrecobj.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "platform/bitmap.h"
#include "platform/exception.h"
#include "platform/label.h"
#include "platform/timeslice.h"
#include "platform/updatebracket.h"
#include "transfer/transferqueue.h"

#include <QFontMetrics>
#include <algorithm>
#include <chrono>

namespace qm {

namespace {

constexpr int kInitialWidth = 145;
constexpr int kLevelsOfARequest = 99;
constexpr double kUpdateIntervalDays = 1.0 / 288; // five minutes
constexpr char kNoFtpConnection[] = "No FTP Connection";
constexpr char kLoopbackHost[] = "localhost";
constexpr char kPlaceholderPassword[] = "guest@example.org";

// Days since the epoch of the day count (30 December 1899), the fraction being the time of day.
double CurrentDayCount() {
  using namespace std::chrono;
  constexpr double kUnixEpochAsDayCount = 25569.0;
  const double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochAsDayCount + seconds / 86400.0;
}

// The window of an error text that holds the socket error number: characters 12 to 19.
std::string ErrorNumberWindow(const std::string &text) {
  constexpr std::size_t kFirst = 12, kLength = 8;
  return text.size() < kFirst ? std::string() : text.substr(kFirst - 1, kLength);
}

// Leading blanks, then decimal digits up to the end; anything else counts as 0.
long ReadErrorNumber(const std::string &window) {
  std::size_t at = window.find_first_not_of(' ');
  if (at == std::string::npos)
    return 0;
  long number = 0;
  for (; at < window.size(); ++at) {
    const char c = window[at];
    if (c < '0' || c > '9')
      return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

static_assert(static_cast<int>(TINetDirBx::FTPSMode::Implicit) ==
                      static_cast<int>(TFTPTLSMode::Implicit) &&
                  static_cast<int>(TINetDirBx::FTPSMode::WhenAvailable) ==
                      static_cast<int>(TFTPTLSMode::WhenAvailable) &&
                  static_cast<int>(TINetDirBx::FTPSMode::Required) ==
                      static_cast<int>(TFTPTLSMode::Required),
              "the form's TLS modes are the client's, value for value");
static_assert(static_cast<int>(TINetDirBx::RemoteProtocol::FTP) ==
                      static_cast<int>(TRemoteProtocol::FTP) &&
                  static_cast<int>(TINetDirBx::RemoteProtocol::SFTP) ==
                      static_cast<int>(TRemoteProtocol::SFTP),
              "the form's protocols are the client's, value for value");

} // namespace

int GetFontHeight(const QFont &font) {
  const QFontMetrics metrics(font);
  return metrics.ascent() + metrics.descent();
}

TINetDirBx::TINetDirBx(TComponent *owner)
    : TCustomListBox(owner), QueryClock(std::chrono::steady_clock::now), Now(CurrentDayCount) {
  SetWidth(kInitialWidth);
  SetSorted(false);
  ReadBitmaps();
  ResetItemHeight();
  if (!HasState(csDesigning))
    FFTPThread = std::make_unique<TFTPDirThread>();
  FServer.UserName = "anonymous";
  FServer.Password = kPlaceholderPassword;
  FServer.HostName = kLoopbackHost;
}

TINetDirBx::~TINetDirBx() {
  *FAlive = false;
  DestroyingControl();
  // The worker first: its teardown may still run a hand-over that reads the glyphs.
  FFTPThread.reset();
  HostBMP.reset();
  NoHostBMP.reset();
  OpenFolderBMP.reset();
  ClosedFolderBMP.reset();
  CurrentFolderBMP.reset();
  ExeBMP.reset();
  UnknownBMP.reset();
  TextBMP.reset();
  PictureBMP.reset();
  LinkedFolderBMP.reset();
  BrokenLinkBMP.reset();
}

void TINetDirBx::ReadBitmaps() {
  if (NoHostBMP)
    throw Exception("Dual Open ReadbitMaps");
  const std::pair<std::unique_ptr<TBitmap> *, const char *> glyphs[] = {
      {&HostBMP, "QMNETHOST"},           {&NoHostBMP, "QMNETNOHOST"},
      {&OpenFolderBMP, "NETOPENFLD"},    {&ClosedFolderBMP, "NETCLSDFLD"},
      {&CurrentFolderBMP, "NETCURTFLD"}, {&ExeBMP, "NETEXEFL"},
      {&UnknownBMP, "NETUNKNFL"},        {&TextBMP, "NETTXTFL"},
      {&PictureBMP, "NETPICFL"},         {&LinkedFolderBMP, "NETLNKFLD"},
      {&BrokenLinkBMP, "NETBRKLNK"},
  };
  for (const auto &[field, resource] : glyphs) {
    *field = std::make_unique<TBitmap>();
    (*field)->LoadFromResourceName(resource);
  }
}

void TINetDirBx::ModifyServerDetails(const std::string &host, const std::string &user,
                                     const std::string &password) {
  if (!host.empty())
    FServer.HostName = host;
  if (!user.empty())
    FServer.UserName = user;
  if (!password.empty())
    FServer.Password = password;
}

void TINetDirBx::Update() {
  if (!HasWorker())
    return;
  const TFTPDirThread &worker = *FFTPThread;
  if (worker.Host() == FServer.HostName && worker.User() == FServer.UserName &&
      worker.Password() == FServer.Password && worker.Settings() == ConnectionSettings() &&
      worker.Connected())
    LaunchBuildList();
  else
    LaunchChangeServer(FServer);
}

bool TINetDirBx::TryUpdate(bool force) {
  const double now = Now();
  if (!force && now - FLastUpdate <= kUpdateIntervalDays)
    return false;
  Update();
  FLastUpdate = now;
  return true;
}

void TINetDirBx::RefreshIfFileInDirectory(const std::string &fileName) {
  if (FCurrentDir && FCurrentDir->FileMatchesDirectory(fileName))
    Update();
}

void TINetDirBx::Push(TFTPCompActionList *request) {
  if (HasWorker())
    FFTPThread->PushList(request);
  else
    delete request;
}

void TINetDirBx::PushSimple(TFTPActions action, const std::string &param) {
  if (HasWorker())
    Push(new TFTPCompActionList(action, param));
}

void TINetDirBx::LaunchChangeServer(const TFTPServerRecord &server) {
  TFTPServerRecord copy = server; // first: the caller may pass this box's own record
  FServer.HostName.clear();
  copy.HomeDir.clear();
  if (!HasWorker())
    return;
  FFTPThread->SetView(this);
  FFTPThread->SetServer(copy);
  FFTPThread->SetServerSettings(ConnectionSettings());
  FServer = copy;
  Clear();
  if (FNetFileList)
    FNetFileList->Clear();
  if (!copy.HostName.empty()) {
    FCurrentDir = nullptr;
    PushSimple(TFTPActions::taChangeServer);
  }
}

void TINetDirBx::SetDirectWalk(bool direct) {
  FDirectWalk = direct;
  if (HasWorker())
    FFTPThread->SetDirectWalk(direct);
}

void TINetDirBx::LaunchBuildList() {
  PushSimple(TFTPActions::taBuildList);
}

void TINetDirBx::LaunchResetFTPDir() {
  PushSimple(TFTPActions::taResetDir);
}

void TINetDirBx::LaunchSetMakeDirectory(const std::string &path, bool create) {
  if (!HasWorker() || !FFTPThread->RootDir())
    Clear();
  if (!HasWorker())
    return;
  auto *request =
      new TFTPCompActionList(create ? TFTPActions::taCreateDir : TFTPActions::taSetDir, path);
  request->FLevels = kLevelsOfARequest;
  Push(request);
}

void TINetDirBx::LaunchRename(const std::string &oldName, const std::string &newName,
                              bool replaceExisting) {
  if (!HasWorker())
    return;
  // The joined text alone would split a name that holds the pair separator at the wrong place.
  auto *request = new TFTPCompActionList(TFTPActions::taRename, JoinPair(oldName, newName));
  request->FParamList = std::make_unique<TStringList>();
  request->FParamList->Add(oldName);
  request->FParamList->Add(newName);
  request->FReplaceExisting = replaceExisting;
  Push(request);
}

void TINetDirBx::DeleteFile(const std::string &fileName) {
  PushSimple(TFTPActions::taDeleteF, fileName);
}

void TINetDirBx::DeleteListOfFiles(const TStringList &names, bool) {
  if (!HasWorker())
    return;
  auto *request = new TFTPCompActionList(TFTPActions::taDeleteFileList);
  request->FParamList = std::make_unique<TStringList>();
  request->FParamList->Assign(names);
  Push(request);
}

void TINetDirBx::DeleteDirectoryRecord(const std::string &directory) {
  PushSimple(TFTPActions::taRmDir, directory);
}

TStringList *TINetDirBx::ListOfCurrentFilesInDir() const {
  return HasWorker() ? FFTPThread->FileNames() : nullptr;
}

TStringList *TINetDirBx::ExtendedFileList() const {
  return HasWorker() ? FFTPThread->FileDetails() : nullptr;
}

char TINetDirBx::DirectorySeparator() const {
  return HasWorker() ? FFTPThread->Separator() : '\\';
}

bool TINetDirBx::UnixDirStructure() const {
  return HasWorker() && FFTPThread->UnixStructure();
}

QStringList TINetDirBx::SSHKeyFilesList() const {
  QStringList files;
  for (const std::string &file : FSSH.KeyFiles)
    files << QString::fromStdString(file);
  return files;
}

void TINetDirBx::SetSSHKeyFilesList(const QStringList &files) {
  FSSH.KeyFiles.clear();
  for (const QString &file : files)
    FSSH.KeyFiles.push_back(file.toStdString());
}

void TINetDirBx::SetNetFileList(TINetFileBx *fileBox) {
  if (FNetFileList)
    FNetFileList->FNetDirectoryList = nullptr;
  if (fileBox)
    FNetFileList = fileBox;
  if (FNetFileList && FNetFileList->NetDirectoryList() != this) {
    FNetFileList->SetNetDirList(this);
    FNetFileList->FreeNotification(this);
  }
}

void TINetDirBx::Notification(TComponent *component, TOperation operation) {
  TCustomListBox::Notification(component, operation);
  if (operation != TOperation::opRemove)
    return;
  if (component == FNetFileList)
    FNetFileList = nullptr;
  else if (component == FDirLabel)
    FDirLabel = nullptr;
}

bool TINetDirBx::ShouldShow(const std::string &errorText) {
  switch (ReadErrorNumber(ErrorNumberWindow(errorText))) {
  case 10013: // permission denied
  case 10039: // destination address required
  case 10049: // address not available
  case 10050: // network is down
  case 10051: // network is unreachable
  case 10052: // connection reset by the network
  case 10053: // connection aborted
  case 10061: // connection refused
  case 10064: // host is down
  case 10065: // no route to host
    return true;
  default:
    return false;
  }
}

void TINetDirBx::AddRootLine(TBitmap *glyph) {
  AddObject(BldRootDirectory(), glyph);
}

void TINetDirBx::BuildList(TStringList *names) {
  int selection = -1;
  {
    TUpdateBracket bracket(*this);
    Clear();
    if (!HasWorker() || HasState(csLoading) || HasState(csDestroying) || HasState(csDesigning)) {
      AddRootLine(NoHostBMP.get());
      return;
    }
    if ((ComponentState() & ~csFreeNotification) != 0)
      return;
    AddRootLine(FFTPThread->Connected() ? HostBMP.get() : NoHostBMP.get());
    if (!names) {
      AddObject(kNoConnectionHomeDir, ClosedFolderBMP.get());
    } else {
      if (!FCurrentDir)
        return;
      TDirRecObj *const startNode = FFTPThread->RootDir();
      for (TDirRecObj *node = FCurrentDir; node && node != startNode; node = node->Parent()) {
        node->SetGlyph(OpenFolderBMP.get());
        InsertObject(1, node->Name(), node);
      }
      FCurrentDir->SetGlyph(CurrentFolderBMP.get());
      selection = Count() - 1;
      // After a failed listing the first name is its error text: shown, never a directory.
      const bool failed = FFTPThread->ListingFailed() && names->Count() > 0;
      // A node for each subdirectory name that has none yet; after a listing the worker made
      // them already.
      if (!FFTPThread->SubdirectoriesMerged(FCurrentDir, names))
        FCurrentDir->AdoptChildren(FCurrentDir->PrepareChildren(*names, failed ? 1 : 0));
      if (failed)
        AddObject(names->Strings(0), ClosedFolderBMP.get());
      AddChildLines();
    }
  }
  if (HandleAllocated())
    SetItemIndex(selection);
}

void TINetDirBx::AddChildLines() {
  std::unique_ptr<ChildLines> lines = std::move(FStagedLines); // taken here, or by nobody
  DiscardStaleLines(lines, *FCurrentDir);
  ContinueChildLines(*lines, std::nullopt);
  for (TDirRecObj *child = FCurrentDir->Child(); child; child = child->Next())
    child->SetGlyph(FFTPThread->IsLinkedDirectory(child) ? LinkedFolderBMP.get()
                                                         : ClosedFolderBMP.get());
  AppendItems(lines->lines);
}

void TINetDirBx::DiscardStaleLines(std::unique_ptr<ChildLines> &lines, TDirRecObj &node) {
  if (lines && lines->node == &node && lines->state == node.ChildrenState())
    return;
  lines = std::make_unique<ChildLines>();
  lines->node = &node;
  lines->state = node.ChildrenState();
}

bool TINetDirBx::ContinueChildLines(ChildLines &lines,
                                    std::optional<std::chrono::steady_clock::time_point> deadline) {
  const TTimeSlice slice(deadline);
  TDirRecObj *child = lines.started ? lines.next : lines.node->Child();
  lines.started = true;
  for (int taken = 0; child; child = child->Next(), ++taken) {
    if (slice.Over(taken)) {
      lines.next = child;
      return false;
    }
    lines.lines.Add(child->Name(), child);
  }
  lines.next = nullptr;
  return true;
}

bool TINetDirBx::StageRebuild(TDirRecObj *current, std::chrono::steady_clock::time_point deadline) {
  if (current) {
    DiscardStaleLines(FStagedLines, *current);
    if (!ContinueChildLines(*FStagedLines, deadline))
      return false;
  }
  return !FNetFileList || FNetFileList->StageFileNames(deadline);
}

std::string TINetDirBx::BldRootDirectory() {
  if (!HasWorker() || !FFTPThread->Connected())
    return kNoFtpConnection;
  // Without a current directory, reading Directory queues the walk that builds a new tree;
  // queuing one here too would list the directory twice.
  const std::string directory = GetDirectory();
  if (!directory.empty() && directory[0] == '/')
    return FFTPThread->Host() + "::";
  return FFTPThread->Host() + "::" + FFTPThread->User();
}

std::string TINetDirBx::GetDirectory() {
  std::string result = FServer.HomeDir;
  if (!HasWorker())
    return result;
  if (!FCurrentDir) {
    // A change of server under way builds the tree with its own walk; one more would list
    // the login directory twice (the window may be shown while the login runs).
    if (!FFTPThread->ChangingServer())
      SetDirectory("");
  } else {
    const TDirRecObj *startNode = FFTPThread->RootDir();
    const std::string &path = FCurrentDir->Path();
    if (startNode && path.starts_with(startNode->Path()))
      result = path.substr(startNode->Path().size());
    else
      result = path;
  }
  FDirectoryText = result;
  return result;
}

std::string TINetDirBx::FullDirectoryName() const {
  if (!FCurrentDir)
    return "@";
  const std::string &path = FCurrentDir->Path();
  if (!path.empty() && path.back() == FCurrentDir->Separator())
    return path;
  return path + FCurrentDir->Separator();
}

void TINetDirBx::SetDirLabelCaption() {
  if (!FDirLabel)
    return;
  if (!FCurrentDir) {
    FDirLabel->SetCaption(kNoConnectionHomeDir);
    return;
  }
  const int width = FDirLabel->AutoSize() ? Width() : FDirLabel->Width();
  FDirLabel->SetCaption(FCurrentDir->MinimiseName(width, *FDirLabel->Canvas()));
}

void TINetDirBx::Change() {
  if (FNetFileList)
    FNetFileList->ReadFileNames();
  SetDirLabelCaption();
  if (OnChange)
    OnChange(this);
}

void TINetDirBx::ResetItemHeight() {
  int height = GetFontHeight(Font()) + 1;
  if (OpenFolderBMP && OpenFolderBMP->Height() + 1 > height)
    height = OpenFolderBMP->Height() + 1;
  SetItemHeight(height);
}

void TINetDirBx::FontChanged() {
  TCustomListBox::FontChanged();
  ResetItemHeight();
}

void TINetDirBx::DrawItem(int index, const QRect &rect, TOwnerDrawState) {
  if (index >= Count())
    return;
  TCanvas &canvas = *Canvas();
  const char separator = DirectorySeparator();
  canvas.FillRect(rect);
  constexpr int kGlyphWidth = 16, kIndentStep = 4, kIndentBase = 2, kTextGap = 4;
  int glyphWidth = kGlyphWidth;
  int indent = kIndentStep * index + kIndentBase;
  TObject *object = Objects(index);
  const auto *node = dynamic_cast<const TDirRecObj *>(object);
  const TBitmap *glyph = node ? node->Glyph() : dynamic_cast<const TBitmap *>(object);
  if (glyph) {
    if (glyph == ClosedFolderBMP.get() || glyph == LinkedFolderBMP.get()) {
      // Every subdirectory line stands one step in from the deepest path line.
      const auto depth = std::count(FDirectoryText.begin(), FDirectoryText.end(), separator);
      indent = kIndentStep * (int(depth) + 2) + kIndentBase;
    }
    glyphWidth = glyph->Width();
    const int height = glyph->Height();
    const QColor transparent = glyph->Pixel(0, height - 1);
    const int bottom = rect.y() + rect.height(); // exclusive, as the centring expects
    const QRect target(rect.x() + indent, (rect.y() + bottom - height) / 2, glyphWidth, height);
    canvas.BrushCopy(target, *glyph, QRect(0, 0, glyphWidth, height), transparent);
  }
  canvas.TextOut(rect.x() + glyphWidth + indent + kTextGap, rect.y(), Strings(index));
}

void TINetDirBx::DblClick() {
  TCustomListBox::DblClick();
  LaunchResetFTPDir();
}

void TINetDirBx::KeyPress(char &key) {
  TCustomListBox::KeyPress(key);
  if (key == '\r')
    LaunchResetFTPDir();
}

void TINetDirBx::DragOver(TObject *source, int x, int y, TDragState state, bool &accept) {
  TCustomListBox::DragOver(source, x, y, state, accept);
  if (!accept)
    return;
  const QRect client = ClientRect();
  const int leftThirdEnd = (2 * client.x() + client.x() + client.width()) / 3;
  SetItemIndex(x > leftThirdEnd ? -1 : ItemAtPos(QPoint(x, y), true));
}

void TINetDirBx::CreateWnd() {
  TCustomListBox::CreateWnd();
  if (Count() == 0)
    AddRootLine(NoHostBMP.get());
}

TFTPSessionSecurity TINetDirBx::Security() const {
  return HasWorker() ? FFTPThread->Security() : TFTPSessionSecurity();
}

bool TINetDirBx::Connected() const {
  return HasWorker() && FFTPThread->Connected();
}

int TINetDirBx::PendingCount() const {
  return HasWorker() ? FFTPThread->PendingCount() : 0;
}

void TINetDirBx::SetTraceEnabled(bool enabled) {
  if (HasWorker())
    FFTPThread->SetTraceEnabled(enabled);
}

std::size_t TINetDirBx::TraceSince(std::size_t first, std::vector<std::string> &lines) const {
  return HasWorker() ? FFTPThread->TraceSince(first, lines) : 0;
}

} // namespace qm
