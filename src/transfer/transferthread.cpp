#include "transfer/transferthread.h"

#include <chrono>
#include <iterator>

namespace qm {

namespace {

// The refused entries of a tree, one a line.
std::string RefusalText(const std::set<std::string> &refused) {
  std::string text;
  for (const std::string &line : refused)
    text += (text.empty() ? "" : "\n") + line;
  return text;
}

} // namespace

void TTransferThread::Execute() {
  while (!Terminated()) {
    TTransferJob *job = FQueue.StartNext();
    if (job)
      RunJob(*job);
    else
      SleepUntilWoken();
  }
}

bool TTransferThread::PauseBeforeRetry(const TTransferJob &job) {
  Pause(kRetryPauseMs);
  return !job.CancelWanted && !Terminated();
}

void TTransferThread::RunJob(TTransferJob &job) {
  const TTransferRequest request = job.Info.Request; // Id and Request are fixed once queued
  const auto goOn = [&] { return !job.CancelWanted.load() && !Terminated(); };
  const auto progress = [&](std::int64_t done, std::int64_t expected) {
    FQueue.PostProgress(job, done, expected);
  };
  const auto decide = [&](const TTransferConflict &conflict) {
    return FQueue.Decide(job, conflict);
  };
  for (int attempt = 1;; ++attempt) {
    try {
      if (!FRunner.Run(request, job.Memo, progress, goOn, decide))
        break;
      if (job.Memo.Refused.empty())
        FQueue.Finish(job, TTransferState::Done, "");
      else
        FQueue.Finish(job, TTransferState::Failed, RefusalText(job.Memo.Refused));
      return;
    } catch (const std::exception &failure) {
      if (!goOn())
        break;
      if (attempt < kAttempts && FRunner.Resumable(failure) && PauseBeforeRetry(job)) {
        job.AttemptStart = std::chrono::steady_clock::now();
        job.AttemptStartBytes = FQueue.Info(job.Info.Id).Progress.BytesDone;
        continue;
      }
      if (!goOn())
        break;
      // A lost connection keeps the partial download: the same download later resumes it.
      if (!FRunner.Resumable(failure))
        FRunner.DiscardPartial();
      FQueue.Finish(job, TTransferState::Failed, failure.what(), FailureOf(failure));
      return;
    }
  }
  FQueue.SettleCancel();
  if (job.KeepPartial && request.Direction == TTransferDirection::Download)
    FRunner.KeepPartial();
  else
    FRunner.DiscardPartial();
  FQueue.Finish(job, TTransferState::Cancelled, "");
}

} // namespace qm
