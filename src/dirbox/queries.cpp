// The two synchronous queries of the directory box: does a file exist, and which files lie
// below a directory. The worker answers them like any request; the caller waits, with the
// application's messages running, for the answer or the give-up time.
#include "dirbox/netdirbox.h"
#include "ftpworker/dirthread.h"
#include "platform/busycursor.h"
#include "platform/thread.h"

#include <QCoreApplication>
#include <QTimer>

namespace qm {

namespace {

// A pass of the wait lasts this long; the give-up counts are counted in passes.
constexpr std::chrono::milliseconds kPassLength{500};
constexpr int kExistsPasses = 21;   // about 10.5 s
constexpr int kListAllPasses = 121; // about 60.5 s
// The wait wakes at least this often to look at the clock; between, every event (paint,
// input, the worker's hand-overs) is handled as it comes.
constexpr int kSliceMs = 10;

// Ends a query: its busy flag and number are reset, unless the box went while it waited.
class QueryScope {
public:
  QueryScope(bool &busy, std::uint64_t &query, std::uint64_t number, std::shared_ptr<bool> alive)
      : FBusy(busy), FQuery(query), FAlive(std::move(alive)) {
    FBusy = true;
    FQuery = number;
  }
  ~QueryScope() {
    if (*FAlive) {
      FBusy = false;
      FQuery = 0;
    }
  }
  QueryScope(const QueryScope &) = delete;
  QueryScope &operator=(const QueryScope &) = delete;

private:
  bool &FBusy;
  std::uint64_t &FQuery;
  std::shared_ptr<bool> FAlive;
};

} // namespace

bool TINetDirBx::CanQuery(bool busy) const {
  // From inside a hand-over of the worker, the worker waits for it to end: no answer can come.
  return HasWorker() && !busy && !FFTPThread->InHandOver();
}

TINetDirBx::WaitEnd TINetDirBx::WaitForAnswer(const bool &done, int passes) {
  const std::shared_ptr<bool> alive = FAlive;
  const TBusyCursor cursor; // over the whole application while the caller waits
  const auto giveUp = QueryClock() + passes * kPassLength;
  QTimer slice;
  slice.start(kSliceMs);
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    CheckSynchronize();
    if (!*alive)
      return WaitEnd::BoxGone; // a handler destroyed the box: none of its fields is read
    if (QueryClock() >= giveUp)
      return WaitEnd::GaveUp;
  }
  return WaitEnd::Answered;
}

TYesNoDontKnow TINetDirBx::FileExists(const std::string &fileName) {
  if (!CanQuery(FExistsBusy) || fileName.empty())
    return TYesNoDontKnow::ynDontKnow;
  const std::uint64_t number = ++FQueryNumber;
  const QueryScope scope(FExistsBusy, FExistsQuery, number, FAlive);
  FExistsDone = false;
  FExistsName = fileName;
  auto *request = new TFTPCompActionList(TFTPActions::taExistF, fileName);
  request->FOnReturn = [this, number](TStringList &answer) {
    if (FExistsQuery == number)
      FileExistsReturn(&answer);
  };
  Push(request);
  // An answer that came in the last pass is too late, as the pass ends the wait.
  if (WaitForAnswer(FExistsDone, kExistsPasses) != WaitEnd::Answered)
    return TYesNoDontKnow::ynDontKnow;
  if (FExistsName.empty())
    return TYesNoDontKnow::ynNo;
  return FExistsName == fileName ? TYesNoDontKnow::ynYes : TYesNoDontKnow::ynDontKnow;
}

void TINetDirBx::FileExistsReturn(const TStringList *answer) {
  if (!answer) {
    FExistsName.clear();
  } else if (answer->Count() == 2 && !answer->Strings(0).empty() &&
             answer->Strings(0) == FExistsName) {
    if (answer->Strings(1) == kFileMissingAnswer)
      FExistsName.clear();
    else if (answer->Strings(1) == kFileExistenceUnknownAnswer)
      FExistsName = kFileMissingAnswer; // matches no name asked: ynDontKnow
  } else {
    FExistsName = kFileMissingAnswer; // matches no name asked: the answer did not fit
  }
  FExistsDone = true;
}

TYesNoDontKnow TINetDirBx::ReadAllFilesInNetDirectory(const std::string &directory,
                                                      const std::string &secondText,
                                                      TStringList *target, int levels,
                                                      int maxFiles) {
  // The worker would fail the whole request on an empty directory, and split a directory that
  // holds the pair separator at the wrong place: no answer would come.
  if (!CanQuery(FListAllBusy) || directory.empty() ||
      directory.find(kPairSeparator) != std::string::npos)
    return TYesNoDontKnow::ynDontKnow;
  const std::uint64_t number = ++FQueryNumber;
  const QueryScope scope(FListAllBusy, FListAllQuery, number, FAlive);
  FListAllDone = false;
  FListAllTarget = target;
  FListAllAnswer = TYesNoDontKnow::ynDontKnow;
  auto *request =
      new TFTPCompActionList(TFTPActions::taIterateAllFiles, JoinPair(directory, secondText));
  request->FLevels = levels;
  request->FMaxFiles = maxFiles;
  request->FOnReturn = [this, number](TStringList &answer) {
    if (FListAllQuery != number)
      return;
    FListAllAnswer = FFTPThread->ListAllResult(); // written before this hand-over began
    ReadAllFilesInNetDirectoryReturn(&answer);
  };
  Push(request);
  if (WaitForAnswer(FListAllDone, kListAllPasses) == WaitEnd::BoxGone)
    return TYesNoDontKnow::ynDontKnow;
  FListAllTarget = nullptr;
  // An answer that came in the last pass is still taken.
  return FListAllDone ? FListAllAnswer : TYesNoDontKnow::ynDontKnow;
}

void TINetDirBx::ReadAllFilesInNetDirectoryReturn(const TStringList *answer) {
  if (answer && FListAllTarget)
    for (int i = 0; i < answer->Count(); ++i)
      FListAllTarget->Add(answer->Strings(i));
  FListAllTarget = nullptr;
  FListAllDone = true;
}

} // namespace qm
