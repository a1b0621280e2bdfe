// The change of server: log in with the box's details, start a new tree at the directory the
// server puts the user in, and list it; and the return of a session the server has ended.
#include "dirtree/dirrecobj.h"
#include "ftpclient/address.h"
#include "ftpclient/remoteclient.h"
#include "ftpworker/dirthread.h"
#include "ftpworker/limits.h"
#include "libbits/host.h"
#include "platform/debug.h"

namespace qm {

namespace {

// The host part of a host setting ("name:port", "[::1]:port"), for the test whether a
// connection is worth trying.
std::string HostWithoutPort(const std::string &setting) {
  try {
    return ParseHostPort(setting).Host;
  } catch (const std::exception &) {
    return setting; // the login reports what is wrong with it
  }
}

bool SameLogin(const TRemoteClient &client, const TFTPServerRecord &server,
               const TConnectionSettings &settings) {
  return client.Username() == server.UserName && client.Host() == server.HostName &&
         client.Password() == server.Password && client.Settings() == settings;
}

} // namespace

void TFTPDirThread::StoreHomeDir(const TFTPServerRecord &loggedInWith, const std::string &homeDir) {
  std::lock_guard lock(FLock);
  if (FServer.UserName == loggedInWith.UserName && FServer.HostName == loggedInWith.HostName &&
      FServer.Password == loggedInWith.Password)
    FServer.HomeDir = homeDir;
}

void TFTPDirThread::ClearNameLists(TNameListContents &old) {
  // Lists that were never made stay missing: until a first listing, the box shows that none
  // was made. The contents leave on the user-interface thread in one step, as a listing's
  // arrive, and are freed on the worker.
  const std::pair<TStringList *, TStringList *> lists[] = {
      {FDirNames.get(), &old[0]}, {FFileNames.get(), &old[1]}, {FFileDetails.get(), &old[2]}};
  for (const auto &[member, contents] : lists) {
    if (!member)
      continue;
    contents->SetSorted(member->Sorted()); // the empty list keeps the member's setting
    member->Swap(*contents);
  }
  ++FPublication;
  FListingFailed = false;
}

std::string TFTPDirThread::LogInWhereTheUserWas() {
  TRemoteClient &client = Client();
  client.Connect();
  // A new login starts in the login directory: a relative name sent now would act there.
  if (!FCurrentDir)
    return std::string();
  const std::string path = FCurrentDir->Path();
  try {
    client.ChangeDir(path);
  } catch (const std::exception &error) {
    client.Disconnect();
    return "Connection Error:: logged in again, but could not go back to " + path + " (" +
           error.what() + "); nothing was sent for the request";
  }
  return std::string();
}

bool TFTPDirThread::CheckCurrentConnection() {
  const StepScope step(*this, TFTPFailureStep::Connection);
  TRemoteClient *const client = FFTP.load();
  if (!client)
    return false;
  if (client->Connected())
    return true;
  const std::string host = client->Host();
  if (host.empty())
    return false;
  std::string lostPlace;
  try {
    if (SimpleIPConnection(HostWithoutPort(host)))
      lostPlace = LogInWhereTheUserWas();
  } catch (const std::exception &) {
    // A failed attempt leaves the client disconnected, which is the answer.
  }
  if (!lostPlace.empty())
    RunReportFTPErrors(lostPlace);
  return client->Connected();
}

bool TFTPDirThread::RestoreEndedSession(bool returnToCurrentDir) {
  const StepScope step(*this, TFTPFailureStep::Connection);
  TRemoteClient &client = Client();
  // A session that broke off under an earlier request (the server went away mid-listing)
  // comes back as one the server ended does: a tree means the login had succeeded.
  const bool lost = !client.Connected() && FCurrentDir && !client.Host().empty();
  if (!(lost || client.SessionEndedByServer()) || !returnToCurrentDir)
    return true;
  std::string lostPlace;
  try {
    lostPlace = LogInWhereTheUserWas();
  } catch (const std::exception &error) {
    // Still away, or refusing the login: the host learns why, and the next request tries again.
    client.Disconnect();
    OutputDebugString(error.what());
    RunRecordFailure(error.what(), FailureOf(error));
    return false;
  }
  // Logged in, but the user's directory is gone: the request is refused before a name is sent.
  if (!lostPlace.empty())
    RunReportFTPErrors(lostPlace);
  return lostPlace.empty();
}

void TFTPDirThread::LogIn(const TFTPServerRecord &server, const TConnectionSettings &settings) {
  // Another protocol is another client: the session of the old one ends as a change of
  // server ends any.
  TRemoteClient &previous = Client();
  TRemoteClient &client = UseClientFor(settings.Protocol);
  if (&previous != &client)
    previous.Quit();
  if (client.Connected() && !SameLogin(client, server, settings))
    client.Quit();
  if (client.Connected())
    return;
  client.SetUsername(server.UserName);
  client.SetHost(server.HostName);
  client.SetPassword(server.Password);
  client.SetSettings(settings); // an FTP client transfers in binary mode from the start
  if (!server.HostName.empty() && SimpleIPConnection(HostWithoutPort(server.HostName)))
    client.ConnectAndAskCurrentDir(); // the PWD below goes out with the login
}

void TFTPDirThread::ChangeServer() {
  TWorkerView *const view = FView.load();
  if (!FFTP.load() || !view)
    return;
  DiscardTree();
  // A copy taken under the lock: the box may replace the details while this login runs.
  const TFTPServerRecord server = Server();
  const TConnectionSettings settings = ServerSettings();
  TNameListContents oldLists;
  std::exception_ptr loginFailure;
  {
    // The busy cursor and the emptied lists are queued, not waited for: the login needs nothing
    // back from them, and goes out while the user-interface thread is still busy (at start,
    // showing and painting the window). The box still sees them first, as every later
    // hand-over queues behind them.
    TQueuedHandOver beginning(CountedHandOver([&] {
      BusyCursorAndDisable();
      ClearNameLists(oldLists);
    }));
    try {
      LogIn(server, settings);
    } catch (...) {
      loginFailure = std::current_exception();
    }
    beginning.Wait();
  }
  InOpenBusySection([&] {
    try {
      if (loginFailure)
        std::rethrow_exception(loginFailure);
      TRemoteClient &client = Client();
      if (client.Connected()) {
        const std::string homeDir = client.RetrieveCurrentDir();
        StoreHomeDir(server, homeDir);
        // The walk starts where this PWD found the server; asking again costs a round trip.
        FKnownServerDir = homeDir;
        SetMakeDirectory(homeDir, false, kWorkerWalkLevels);
        FKnownServerDir.reset();
      } else {
        StoreHomeDir(server, kNoConnectionHomeDir);
      }
    } catch (const std::exception &error) {
      FKnownServerDir.reset();
      if (view->ShowsConnectionFailure(error.what()))
        RunReportFTPErrors(std::string(error.what()) + " :: " + server.HostName, FailureOf(error));
      else
        RunRecordFailure(error.what(), FailureOf(error));
      OutputDebugString(std::string("Server Change Error::") + error.what());
    }
  });
}

} // namespace qm
