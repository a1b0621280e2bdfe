#pragma once

#include "transfer/transfertypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

namespace qm {

class TRemoteClientSet;
class TTransferThread;
struct TTransferJob;

// Downloads and uploads, one after the other, on a thread and an FTP connection of their own,
// so that browsing never waits for a transfer and a transfer never waits for a listing.
//
// Binary mode throughout. A download grows under a hidden partial name beside its target and
// is put into place only when whole; an upload goes to a hidden partial name on the server and
// is renamed over its target only when the server holds all of it. A target that exists is
// replaced only when the request says overwrite, or the conflict policy or the host's answer
// chooses so; without a choice the file fails and the target stays. A lost connection is taken
// up again a few times, resumed with REST where the server offers REST STREAM.
//
// Thread contract: every public operation and every event belongs to the user-interface
// thread. The transfer thread writes the transfers' state and the outbox of events under
// FLock; a timer of the user-interface thread empties the outbox every kDeliveryMs while
// transfers are under way, so the events run there in the order they were posted (and none
// after the queue is gone). Events do not travel as posted Qt events: their ordering lock is
// inside Qt, where the thread sanitizer cannot see it. A question about an existing target
// travels the same way; the transfer thread waits for Answer (or a cancel) under FLock.
class TTransferQueue {
public:
  TTransferQueue();
  // Stops the transfer in hand and the thread. The partial file goes too; on a server that
  // answers nothing the destructor gives that a few waits of kStopWait.
  ~TTransferQueue();
  TTransferQueue(const TTransferQueue &) = delete;
  TTransferQueue &operator=(const TTransferQueue &) = delete;

  // Queues a request; its id.
  int Add(const TTransferRequest &request);
  int Download(const TFTPServerRecord &server, const std::string &serverPath,
               const std::string &localFolder, bool overwrite = false,
               const TFTPTLSSettings &tls = {});
  int Upload(const TFTPServerRecord &server, const std::string &localPath,
             const std::string &serverFolder, bool overwrite = false,
             const TFTPTLSSettings &tls = {});

  // A waiting transfer is dropped, a running one stops at once, whatever it waits for,
  // removing its partial file; a finished one stays as it is. keepPartial: a download's
  // partial file stays, for the same download to resume later (an upload's goes either way).
  void Cancel(int id, bool keepPartial = false);
  void CancelAll(bool keepPartial = false);

  // What becomes of a file whose target exists, for requests that do not say overwrite. Ask
  // (the first policy) asks OnConflict; without a handler such a file fails.
  void SetConflictPolicy(TConflictChoice policy) { FPolicy = policy; }
  TConflictChoice ConflictPolicy() const { return FPolicy; }
  // Asks about one file; the transfer waits until Answer is given for it, at once or later.
  std::function<void(const TTransferConflict &conflict)> OnConflict;
  // The answer to the question OnConflict asked for a transfer; nothing when none is open. A
  // Resume for a target that cannot be resumed skips the file.
  void Answer(int id, TConflictChoice choice);

  // The state of one transfer (an unknown id gives Id 0), or of all, oldest first.
  TTransferInfo Info(int id) const;
  std::vector<TTransferInfo> Transfers() const;

  // At most every kProgressInterval per transfer while it moves bytes, and once at its end.
  std::function<void(const TTransferProgress &progress)> OnProgress;
  // Once per transfer, when it is done, failed or cancelled.
  std::function<void(const TTransferInfo &info)> OnDone;
  static constexpr int kProgressIntervalMs = 50;

  // The transfer connection's command trace, for diagnostics; off by default.
  void SetTraceEnabled(bool enabled);
  std::vector<std::string> Trace() const;

private:
  friend class TTransferThread;
  // Transfer thread: the oldest waiting job, now running; nil when none waits.
  TTransferJob *StartNext();
  // After a cancel was seen: the client, whose wait the cancel ended, may wait again.
  void SettleCancel();
  // Transfer thread: the policy, or the host's answer; Ask when the transfer was cancelled.
  TConflictChoice Decide(TTransferJob &job, TTransferConflict conflict);
  void Finish(TTransferJob &job, TTransferState state, const std::string &failure,
              const TFTPFailure &kind = {});
  void PostProgress(TTransferJob &job, std::int64_t done, std::int64_t expected);
  std::function<void()> DoneEvent(const TTransferInfo &info);
  // User-interface thread: runs the posted events; the timer rests once nothing is under way.
  void Deliver();
  void StartDelivery();

  static constexpr int kDeliveryMs = 10;
  // How long each wait for the server may last while the destructor removes a partial upload.
  static constexpr std::chrono::milliseconds kStopWait{500};

  mutable std::mutex FLock;          // guards every job's Info, question and answer, and FOutbox
  std::condition_variable FAnswered; // with FLock: an answer or a cancel came
  std::atomic<TConflictChoice> FPolicy{TConflictChoice::Ask};
  std::vector<std::unique_ptr<TTransferJob>> FJobs;
  std::vector<std::function<void()>> FOutbox;
  int FNextId = 1;
  std::unique_ptr<QTimer> FDelivery;                           // user-interface thread
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true); // cleared by the destructor
  std::unique_ptr<TTransferThread> FThread;
  // The thread's clients, reached by the thread also while FThread is being reset.
  TRemoteClientSet *FClients = nullptr;
};

} // namespace qm
