#pragma once

#include "platform/thread.h"
#include "transfer/transferqueue.h"
#include "transfer/transferrunner.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace qm {

// One queued transfer.
struct TTransferJob {
  TTransferInfo Info; // guarded by the queue's FLock, but Id and Request: fixed once queued
  std::atomic<bool> CancelWanted{false};
  std::atomic<bool> KeepPartial{false}; // set with CancelWanted
  // Guarded by the queue's FLock: a question about an existing target is open, and its answer.
  bool Asking = false;
  std::optional<TConflictChoice> Answer;
  // Transfer thread only.
  TTransferMemo Memo;
  std::chrono::steady_clock::time_point LastPost{};
  std::chrono::steady_clock::time_point AttemptStart{};
  std::int64_t AttemptStartBytes = 0;
};

// The queue's worker: takes the waiting transfers one after the other and runs each through
// its attempts.
//
// Thread contract: made, woken and stopped by the queue on the user-interface thread, which
// ends the pause before another attempt (EndPause) so that a cancel is seen at once;
// everything else runs on the thread itself. FRunner belongs to the thread once it runs.
class TTransferThread : public TThread {
public:
  explicit TTransferThread(TTransferQueue &queue) : FQueue(queue) {}
  // Ends the thread; the queue's cancel has ended the transfer's waits for the server.
  ~TTransferThread() override { TerminateAndWait(); }

  TRemoteClientSet &Clients() { return FRunner.Clients(); }

  // Attempts after a lost connection, and the pause before each.
  static constexpr int kAttempts = 5;
  static constexpr int kRetryPauseMs = 1000;

protected:
  void Execute() override;

private:
  void RunJob(TTransferJob &job);
  // Sleeps up to the pause; true when the job should go on afterwards.
  bool PauseBeforeRetry(const TTransferJob &job);

  TTransferQueue &FQueue;
  TTransferRunner FRunner;
};

} // namespace qm
