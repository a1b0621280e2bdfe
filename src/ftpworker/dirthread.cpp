#include "ftpworker/dirthread.h"

#include "dirtree/dirrecobj.h"
#include "ftpworker/remoteclients.h"
#include "platform/debug.h"
#include "platform/exception.h"

namespace qm {

namespace {
constexpr unsigned kPauseAfterRequestMs = 100;
constexpr unsigned kPauseAfterFailureMs = 1000;
constexpr char kNoDirObject[] = "No Dir Object";
// More reports than anyone reads, each a message box without a handler: past this many, a
// request is stopped and says so once.
constexpr int kMaxReportsPerRequest = 20;
// What a request does, for its failures; its walks and listings say so for themselves.
TFTPFailureStep StepOf(TFTPActions action) {
  switch (action) {
  case TFTPActions::taList:
  case TFTPActions::taListDetails:
  case TFTPActions::taBuildList:
    return TFTPFailureStep::Listing;
  case TFTPActions::taChangeServer:
    return TFTPFailureStep::Connection;
  case TFTPActions::taResetDir:
  case TFTPActions::taSetDir:
  case TFTPActions::taCreateDir:
    return TFTPFailureStep::Walk;
  case TFTPActions::taRmDir:
  case TFTPActions::taRename:
  case TFTPActions::taDeleteF:
  case TFTPActions::taExistF:
  case TFTPActions::taDeleteFileList:
  case TFTPActions::taIterateAllFiles:
    break;
  }
  return TFTPFailureStep::Operation;
}

} // namespace

TFTPDirThread::TFTPDirThread()
    : FClients(std::make_unique<TRemoteClientSet>([this](TRemoteClient &client) {
        // A session less safe than asked reaches the host as its failures do.
        client.OnWarning = [this](const std::string &warning, TFTPFailureKind kind) {
          TFTPFailure failure;
          failure.Kind = kind;
          RunRecordFailure(warning, failure);
        };
      })) {}

TFTPDirThread::~TFTPDirThread() {
  {
    std::lock_guard lock(FLock);
    FTearingDown = true;
    // Whatever the server does or does not send, the worker's waits end now, and so do those
    // of a session it makes from now on.
    FClients->Interrupt();
  }
  if (TWorkerView *view = FView.load())
    view->ForgetShownDir(false);
  // Stop first, release afterwards: the wait keeps running the worker's hand-overs, so a
  // worker inside one ends instead of waiting for a user-interface thread that waits for it.
  TerminateAndWait();
  FCurrentAction.reset();
  FResultList.reset();
  FFTP = nullptr;
  FClients->ForEach([](TRemoteClient &client) { client.Disconnect(); });
  FClients.reset();
  FRootDir = nullptr;
  FCurrentDir = nullptr;
  delete FTreeTop;
  FTreeTop = nullptr;
  FreeDiscardedTrees();
  delete FActionList;
  FActionList = nullptr;
}

void TFTPDirThread::PushList(TFTPCompActionList *request) {
  if (!request)
    return;
  {
    std::lock_guard lock(FLock);
    if (FTearingDown) {
      delete request;
      return;
    }
    if (request->FAction == TFTPActions::taChangeServer) {
      delete FActionList; // the pending queue; the request being carried out is not in it
      FActionList = nullptr;
    }
    if (!FActionList)
      FActionList = request;
    else
      FActionList->AddToList(request);
  }
  Resume();
}

TFTPCompActionList *TFTPDirThread::PopList() {
  std::lock_guard lock(FLock);
  if (FTearingDown || !FActionList)
    return nullptr;
  TFTPCompActionList *head = FActionList;
  FActionList = head->FNext;
  head->FNext = nullptr;
  FRequestInHand = true;
  FChangeOfServerInHand = head->FAction == TFTPActions::taChangeServer;
  return head;
}

void TFTPDirThread::RequestDone() {
  std::lock_guard lock(FLock);
  FRequestInHand = false;
  FChangeOfServerInHand = false;
}

bool TFTPDirThread::ChangingServer() const {
  std::lock_guard lock(FLock);
  if (FChangeOfServerInHand)
    return true;
  for (const TFTPCompActionList *request = FActionList; request; request = request->FNext)
    if (request->FAction == TFTPActions::taChangeServer)
      return true;
  return false;
}

bool TFTPDirThread::Idle() const {
  std::lock_guard lock(FLock);
  return !FActionList && !FRequestInHand;
}

int TFTPDirThread::PendingCount() const {
  std::lock_guard lock(FLock);
  int count = 0;
  for (const TFTPCompActionList *request = FActionList; request; request = request->FNext)
    ++count;
  return count;
}

void TFTPDirThread::DiscardPendingQueue() {
  std::lock_guard lock(FLock);
  delete FActionList;
  FActionList = nullptr;
}

void TFTPDirThread::SetServer(const TFTPServerRecord &server) {
  std::lock_guard lock(FLock);
  FServer = server;
}

TFTPServerRecord TFTPDirThread::Server() const {
  std::lock_guard lock(FLock);
  return FServer;
}

void TFTPDirThread::SetServerSettings(const TConnectionSettings &settings) {
  std::lock_guard lock(FLock);
  FServerSettings = settings;
}

TConnectionSettings TFTPDirThread::ServerSettings() const {
  std::lock_guard lock(FLock);
  return FServerSettings;
}

std::string TFTPDirThread::Host() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Host() : std::string();
}

std::string TFTPDirThread::User() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Username() : std::string();
}

std::string TFTPDirThread::Password() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Password() : std::string();
}

TConnectionSettings TFTPDirThread::Settings() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Settings() : TConnectionSettings();
}

bool TFTPDirThread::Connected() const {
  const TRemoteClient *client = FFTP.load();
  return client && client->Connected();
}

TFTPSessionSecurity TFTPDirThread::Security() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Security() : TFTPSessionSecurity();
}

void TFTPDirThread::SetTraceEnabled(bool enabled) {
  FClients->SetTraceEnabled(enabled);
}

void TFTPDirThread::SetReadTimeout(std::chrono::milliseconds timeout) {
  FClients->SetReadTimeout(timeout);
}

std::vector<std::string> TFTPDirThread::Trace() const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->Trace() : std::vector<std::string>();
}

std::size_t TFTPDirThread::TraceSince(std::size_t first, std::vector<std::string> &lines) const {
  const TRemoteClient *client = FFTP.load();
  return client ? client->TraceSince(first, lines) : 0;
}

TRemoteClient &TFTPDirThread::UseClientFor(TRemoteProtocol protocol) {
  TRemoteClient &client = FClients->For(protocol);
  FFTP = &client;
  return client;
}

void TFTPDirThread::Execute() {
  FCurrentAction.reset();
  if (!FFTP.load())
    UseClientFor(ServerSettings().Protocol);
  while (!Terminated()) {
    if (!FFTP.load())
      Terminate();
    if (Terminated())
      break;
    FCurrentAction.reset(PopList());
    if (Terminated())
      break;
    if (!FCurrentAction) {
      SleepUntilWoken();
      continue;
    }
    FListingsOfRequest = 0;
    FReportsOfRequest = 0;
    FRequestStopped = false;
    const StepScope requestStep(*this, StepOf(FCurrentAction->FAction));
    try {
      // A change of server logs in afresh anyway. While the server stays away, a request that
      // needs it is dropped: it could only fail, and its walk would discard the tree that the
      // next attempt returns to. The queries answer for themselves.
      const TFTPActions action = FCurrentAction->FAction;
      if (!RestoreEndedSession(action != TFTPActions::taChangeServer) &&
          action != TFTPActions::taExistF && action != TFTPActions::taIterateAllFiles) {
        FCurrentAction.reset();
        RequestDone();
        continue;
      }
      Dispatch();
      if (Terminated())
        break;
      // Close every busy section the request left open, so that it ends published.
      while (FBusyCount > 0)
        RunRecoverValues();
      ProbeLinks(); // the listing is shown by now
      RequestDone();
      Pause(kPauseAfterRequestMs);
    } catch (const std::exception &error) {
      if (Terminated())
        break;
      // A section the failure left open must not swallow the next request's publication.
      FBusyCount = 0;
      FLinkProbe.reset();
      FProbingLinks = false;
      try {
        RunReportFTPErrors(error.what(), FailureOf(error));
      } catch (const std::exception &reportError) {
        OutputDebugString(reportError.what());
      }
      DiscardPendingQueue();
      RequestDone();
      Pause(kPauseAfterFailureMs);
    }
    FCurrentAction.reset();
  }
}

void TFTPDirThread::Dispatch() {
  const TFTPCompActionList &request = *FCurrentAction;
  switch (request.FAction) {
  case TFTPActions::taList:
  case TFTPActions::taListDetails:
    ListIntoResult(request.FAction == TFTPActions::taListDetails);
    break;
  case TFTPActions::taBuildList:
    ReadFtpDirectoryNames();
    break;
  case TFTPActions::taChangeServer:
    ChangeServer();
    break;
  case TFTPActions::taResetDir:
    ResetCurrentFTPDir();
    break;
  case TFTPActions::taSetDir:
  case TFTPActions::taCreateDir:
    SetMakeDirectory(request.FParam, request.FAction == TFTPActions::taCreateDir, request.FLevels);
    break;
  case TFTPActions::taRmDir:
    DeleteDirectoryRecord(request.FParam);
    break;
  case TFTPActions::taRename:
    // The box carries the two names apart, so that a name holding the pair separator
    // renames the file it names; code queuing the joined text directly still works.
    if (request.FParamList && request.FParamList->Count() == 2)
      RenameFile(request.FParamList->Strings(0), request.FParamList->Strings(1),
                 request.FReplaceExisting);
    else
      RenameFile(request.FParam);
    break;
  case TFTPActions::taDeleteF:
    DeleteSingleFile(request.FParam);
    break;
  case TFTPActions::taExistF:
    AnswerExistence();
    break;
  case TFTPActions::taDeleteFileList:
    DeleteListOfFilesFile(request.FParamList.get());
    break;
  case TFTPActions::taIterateAllFiles:
    AnswerAllFiles();
    break;
  }
}

TStringList &TFTPDirThread::ClearedResultList() {
  if (!FResultList)
    FResultList = std::make_unique<TStringList>();
  FResultList->Clear();
  return *FResultList;
}

void TFTPDirThread::ListIntoResult(bool details) {
  TStringList &result = ClearedResultList();
  try {
    std::vector<std::string> lines;
    Client().List(lines, FCurrentAction->FParam, details);
    for (const std::string &line : lines)
      result.Add(line);
  } catch (const std::exception &error) {
    RunReportFTPErrors(error.what(), FailureOf(error));
  }
  RunReturnProcedure();
}

std::function<void()> TFTPDirThread::CountedHandOver(std::function<void()> work) {
  return [this, work = std::move(work)] {
    ++FHandOverDepth;
    try {
      work();
    } catch (...) {
      --FHandOverDepth;
      throw;
    }
    --FHandOverDepth;
  };
}

void TFTPDirThread::HandOver(const std::function<void()> &work) {
  Synchronize(CountedHandOver(work));
}

void TFTPDirThread::RunBusyCursorAndDisable() {
  HandOver([this] { BusyCursorAndDisable(); });
}

void TFTPDirThread::RunRecoverValues() {
  if (FBusyCount == 1) // the outermost one, which publishes
    StageRebuild();
  HandOver([this] { RecoverValues(); });
}

void TFTPDirThread::StageRebuild() {
  // Between the slices the user-interface thread paints and takes input; the boxes show what
  // they showed until the recover takes what was made, whole.
  bool done = false;
  while (!done && !Terminated()) {
    HandOver([&] {
      TWorkerView *view = FView.load();
      try {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::microseconds(FSliceMicroseconds.load());
        done = !view || view->StageRebuild(FCurrentDir, deadline);
      } catch (const std::exception &error) {
        OutputDebugString(error.what()); // the recover then does it all itself
        done = true;
      }
    });
  }
}

void TFTPDirThread::RunReturnProcedure() {
  HandOver([this] { ReturnProcedure(); });
}

void TFTPDirThread::RunReportFTPErrors(const std::string &text, const TFTPFailure &failure) {
  if (FRequestStopped) {
    OutputDebugString(text); // the stop stays the request's last word to the host
    return;
  }
  if (++FReportsOfRequest > kMaxReportsPerRequest) {
    StopRequest("more than " + std::to_string(kMaxReportsPerRequest) +
                " failures; the rest of the request was not carried out");
    return;
  }
  RunRecordFailure(text, failure);
  HandOver([this, &text] { ReportFTPErrors(text); });
}

void TFTPDirThread::StopRequest(const std::string &why) {
  FRequestStopped = true;
  const std::string text = "Request Stopped:: " + why;
  RunRecordFailure(text);
  HandOver([this, &text] { ReportFTPErrors(text); });
}

void TFTPDirThread::RunRecordFailure(const std::string &text, const TFTPFailure &kindOnly) {
  TFTPFailure failure = kindOnly;
  if (failure.Step == TFTPFailureStep::Unknown)
    failure.Step = FStep;
  HandOver([this, &text, &failure] {
    TWorkerView *view = FView.load();
    if (!view || Terminated())
      return;
    // A host's handler that throws must not change how the request goes on.
    try {
      view->RecordFailure(text, failure);
    } catch (const std::exception &error) {
      OutputDebugString(error.what());
    }
  });
}

void TFTPDirThread::BusyCursorAndDisable() {
  if (++FBusyCount > 1)
    return;
  try {
    TWorkerView *view = FView.load();
    if (!view)
      throw Exception(kNoDirObject);
    FCurrentPath.clear();
    FSelectedDir = view->BeginBusy();
  } catch (const std::exception &error) {
    OutputDebugString(error.what());
  }
}

void TFTPDirThread::RecoverValues() {
  if (--FBusyCount > 0)
    return;
  TWorkerView *const view = FView.load();
  if (!view)
    throw Exception(kNoDirObject);
  if (FCurrentDir) {
    FCurrentPath = FCurrentDir->Path();
    FSeparator = FCurrentDir->Separator();
  } else {
    FCurrentPath.clear();
    FSeparator = '/';
  }
  try {
    view->Publish(Server(), FCurrentDir, FCurrentPath, FDirNames.get(), !FRootDir.load());
  } catch (...) {
    // Left on, the hourglass would be saved as the cursor to restore by the next busy
    // hand-over, and stay for good.
    view->EndBusy();
    throw;
  }
  FreeDiscardedTrees(); // the view's lines no longer point into them
  view->EndBusy();
  view->Published();
}

void TFTPDirThread::ReturnProcedure() {
  if (FCurrentAction && FCurrentAction->FOnReturn && FResultList)
    FCurrentAction->FOnReturn(*FResultList);
}

void TFTPDirThread::ReportFTPErrors(const std::string &text) {
  TWorkerView *view = FView.load();
  // Once teardown has begun nobody waits for the request: no dialog may hold the teardown up.
  if (!view || Terminated())
    return;
  view->ReportError(text);
}

} // namespace qm
