#include "transfer/transferqueue.h"

#include "transfer/transferthread.h"

#include <QTimer>

namespace qm {

TTransferQueue::TTransferQueue()
    : FDelivery(std::make_unique<QTimer>()), FThread(std::make_unique<TTransferThread>(*this)) {
  FClients = &FThread->Clients();
  FDelivery->setInterval(kDeliveryMs);
  QObject::connect(FDelivery.get(), &QTimer::timeout, [this] { Deliver(); });
}

TTransferQueue::~TTransferQueue() {
  *FAlive = false;
  // Going away, the queue still removes a partial file and logs out, but waits only briefly
  // for a server.
  FClients->SetConnectTimeout(kStopWait);
  FClients->SetReadTimeout(kStopWait);
  CancelAll();
  FThread.reset(); // joins the thread before the jobs and the outbox go
  // A host may free the queue from inside one of its events, which the timer's signal runs:
  // the timer goes once that signal has returned.
  FDelivery->stop();
  FDelivery->disconnect();
  FDelivery.release()->deleteLater();
}

void TTransferQueue::StartDelivery() {
  if (!FDelivery->isActive())
    FDelivery->start();
}

void TTransferQueue::Deliver() {
  std::vector<std::function<void()>> events;
  bool underWay = false;
  {
    std::lock_guard lock(FLock);
    events.swap(FOutbox);
    for (const auto &job : FJobs)
      underWay = underWay || job->Info.State == TTransferState::Waiting ||
                 job->Info.State == TTransferState::Running;
  }
  // A transfer that ended after the swap has its events in the outbox still: one more round.
  if (!underWay && events.empty())
    FDelivery->stop();
  // An event may free the queue: the rest then has no one to go to.
  const std::shared_ptr<bool> alive = FAlive;
  for (const auto &event : events) {
    event();
    if (!*alive)
      return;
  }
}

int TTransferQueue::Add(const TTransferRequest &request) {
  int id = 0;
  {
    std::lock_guard lock(FLock);
    id = FNextId++;
    auto job = std::make_unique<TTransferJob>();
    job->Info.Id = id;
    job->Info.Request = request;
    job->Info.Progress.Id = id;
    FJobs.push_back(std::move(job));
  }
  StartDelivery();
  FThread->Resume();
  return id;
}

int TTransferQueue::Download(const TFTPServerRecord &server, const std::string &serverPath,
                             const std::string &localFolder, bool overwrite,
                             const TFTPTLSSettings &tls) {
  return Add({TTransferDirection::Download, server, tls, serverPath, localFolder, overwrite});
}

int TTransferQueue::Upload(const TFTPServerRecord &server, const std::string &localPath,
                           const std::string &serverFolder, bool overwrite,
                           const TFTPTLSSettings &tls) {
  return Add({TTransferDirection::Upload, server, tls, localPath, serverFolder, overwrite});
}

void TTransferQueue::Cancel(int id, bool keepPartial) {
  std::unique_lock lock(FLock);
  for (auto &job : FJobs) {
    if (job->Info.Id != id)
      continue;
    // The first cancel decides the partial's fate: the destructor's must not undo a keep.
    if (!job->CancelWanted)
      job->KeepPartial = keepPartial;
    job->CancelWanted = true;
    FAnswered.notify_all();
    if (job->Info.State == TTransferState::Waiting) {
      job->Info.State = TTransferState::Cancelled;
      FOutbox.push_back(DoneEvent(job->Info));
      lock.unlock();
      StartDelivery();
    } else if (job->Info.State == TTransferState::Running) {
      // Under the lock: the thread lets the client wait again only once this has happened.
      FClients->Interrupt();
      lock.unlock();
      FThread->EndPause();
    }
    return;
  }
}

void TTransferQueue::CancelAll(bool keepPartial) {
  std::vector<int> ids;
  {
    std::lock_guard lock(FLock);
    for (const auto &job : FJobs)
      if (job->Info.State == TTransferState::Waiting || job->Info.State == TTransferState::Running)
        ids.push_back(job->Info.Id);
  }
  for (int id : ids)
    Cancel(id, keepPartial);
}

void TTransferQueue::Answer(int id, TConflictChoice choice) {
  std::lock_guard lock(FLock);
  for (auto &job : FJobs) {
    if (job->Info.Id == id && job->Asking && !job->Answer) {
      job->Answer = choice;
      FAnswered.notify_all();
    }
  }
}

TConflictChoice TTransferQueue::Decide(TTransferJob &job, TTransferConflict conflict) {
  const TConflictChoice policy = FPolicy;
  if (policy != TConflictChoice::Ask)
    return policy;
  std::unique_lock lock(FLock);
  conflict.Id = job.Info.Id;
  job.Asking = true;
  job.Answer.reset();
  FOutbox.push_back([this, conflict] {
    // A copy: the handler may free the queue, and with it OnConflict.
    if (const auto handler = OnConflict)
      handler(conflict);
    else
      Answer(conflict.Id, TConflictChoice::Ask);
  });
  FAnswered.wait(lock, [&] { return job.Answer.has_value() || job.CancelWanted.load(); });
  job.Asking = false;
  return job.CancelWanted ? TConflictChoice::Ask : *job.Answer;
}

TTransferInfo TTransferQueue::Info(int id) const {
  std::lock_guard lock(FLock);
  for (const auto &job : FJobs)
    if (job->Info.Id == id)
      return job->Info;
  return {};
}

std::vector<TTransferInfo> TTransferQueue::Transfers() const {
  std::lock_guard lock(FLock);
  std::vector<TTransferInfo> infos;
  infos.reserve(FJobs.size());
  for (const auto &job : FJobs)
    infos.push_back(job->Info);
  return infos;
}

void TTransferQueue::SetTraceEnabled(bool enabled) {
  FClients->SetTraceEnabled(enabled);
}

std::vector<std::string> TTransferQueue::Trace() const {
  std::vector<std::string> trace;
  FClients->ForEach([&trace](const TRemoteClient &client) {
    const std::vector<std::string> lines = client.Trace();
    trace.insert(trace.end(), lines.begin(), lines.end());
  });
  return trace;
}

TTransferJob *TTransferQueue::StartNext() {
  std::lock_guard lock(FLock);
  for (auto &job : FJobs) {
    if (job->Info.State != TTransferState::Waiting)
      continue;
    job->Info.State = TTransferState::Running;
    // A cancel of the transfer before may have ended a wait after that transfer had ended.
    FClients->ClearInterruption();
    job->AttemptStart = std::chrono::steady_clock::now();
    return job.get();
  }
  return nullptr;
}

void TTransferQueue::SettleCancel() {
  std::lock_guard lock(FLock);
  FClients->ClearInterruption();
}

void TTransferQueue::PostProgress(TTransferJob &job, std::int64_t done, std::int64_t expected) {
  const auto now = std::chrono::steady_clock::now();
  const bool last = expected >= 0 && done == expected;
  if (!last && now - job.LastPost < std::chrono::milliseconds(kProgressIntervalMs))
    return;
  job.LastPost = now;
  const double seconds = std::chrono::duration<double>(now - job.AttemptStart).count();
  std::lock_guard lock(FLock);
  TTransferProgress &progress = job.Info.Progress;
  if (seconds > 0 && done >= job.AttemptStartBytes)
    progress.BytesPerSecond = double(done - job.AttemptStartBytes) / seconds;
  progress.BytesDone = done;
  progress.BytesExpected = expected;
  FOutbox.push_back([this, progress] {
    // A copy: the handler may free the queue, and with it OnProgress.
    if (const auto handler = OnProgress)
      handler(progress);
  });
}

void TTransferQueue::Finish(TTransferJob &job, TTransferState state, const std::string &failure,
                            const TFTPFailure &kind) {
  // State and event under one hold of the lock: the delivery must not rest between them.
  std::lock_guard lock(FLock);
  job.Info.State = state;
  job.Info.FailureText = failure;
  if (state == TTransferState::Failed) {
    job.Info.Failure = kind;
    job.Info.Failure.Step = TFTPFailureStep::Transfer;
  }
  job.Info.Skipped.assign(job.Memo.Skipped.begin(), job.Memo.Skipped.end());
  for (const std::string &warning : job.Memo.Warnings)
    job.Info.Warning += (job.Info.Warning.empty() ? "" : "\n") + warning;
  FOutbox.push_back(DoneEvent(job.Info));
}

std::function<void()> TTransferQueue::DoneEvent(const TTransferInfo &info) {
  return [this, info] {
    // A copy: the handler may free the queue, and with it OnDone.
    if (const auto handler = OnDone)
      handler(info);
  };
}

} // namespace qm
