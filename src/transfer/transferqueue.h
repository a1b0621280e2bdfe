#pragma once

#include "transfer/transfertypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QTimer;

namespace qm {

class TFTPClient;
class TTransferThread;
struct TTransferJob;

// Downloads and uploads, one after the other, on a thread and an FTP connection of their own,
// so that browsing never waits for a transfer and a transfer never waits for a listing.
//
// Binary mode throughout. A download grows under a hidden partial name beside its target and
// is put into place only when whole; an upload goes to a hidden partial name on the server and
// is renamed over its target only when the server holds all of it. Targets that exist are
// kept unless the request says overwrite. A lost connection is taken up again a few times,
// resumed with REST where the server offers REST STREAM.
//
// Thread contract: every public operation and every event belongs to the user-interface
// thread. The transfer thread writes the transfers' state and the outbox of events under
// FLock; a timer of the user-interface thread empties the outbox every kDeliveryMs while
// transfers are under way, so the events run there in the order they were posted (and none
// after the queue is gone). Events do not travel as posted Qt events: their ordering lock is
// inside Qt, where the thread sanitizer cannot see it.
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
  // removing its partial file; a finished one stays as it is.
  void Cancel(int id);
  void CancelAll();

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

  mutable std::mutex FLock; // guards every job's Info and FOutbox
  std::vector<std::unique_ptr<TTransferJob>> FJobs;
  std::vector<std::function<void()>> FOutbox;
  int FNextId = 1;
  std::unique_ptr<QTimer> FDelivery;                           // user-interface thread
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true); // cleared by the destructor
  std::unique_ptr<TTransferThread> FThread;
  // The thread's client, reached by the thread also while FThread is being reset.
  TFTPClient *FClient = nullptr;
};

} // namespace qm
