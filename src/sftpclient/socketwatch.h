#pragma once

#include "ftpclient/interruption.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qm {

// libssh waits inside its own blocking calls, out of reach of a poll of ours. This watch cuts
// such a wait short by shutting the session's socket down under it: at once on Interrupt, from
// any thread, and from its own thread when a bounded wait runs past its time. The call then
// fails, and the session knows from Interrupted() or TimedOut() why.
//
// Thread contract: Attach, Detach, Bound and ClearInterruption belong to the session's worker
// thread; Interrupt and Interrupted may come from any thread. FLock guards FFd, FDeadline and
// FTimedOut; the watch's thread only reads FFd and FDeadline and sets FTimedOut.
class SocketWatch {
public:
  SocketWatch();
  ~SocketWatch();
  SocketWatch(const SocketWatch &) = delete;
  SocketWatch &operator=(const SocketWatch &) = delete;

  // The socket to shut down; -1 for none. Detach before the socket is closed, so that a late
  // Interrupt never reaches a descriptor the system has given to someone else.
  void Attach(int fd);
  void Detach();

  // Shuts the socket down now (worker thread): a session that failed waits on it no more.
  void ShutDown();
  void Interrupt();
  void ClearInterruption();
  bool Interrupted() const { return FInterruption.Raised(); }
  // Readable once interrupted: for polls of our own beside the socket.
  int InterruptionFd() const { return FInterruption.Fd(); }

  // While one lives, the socket is shut down when the time passes first.
  class Bound {
  public:
    Bound(SocketWatch &watch, std::chrono::milliseconds timeout);
    ~Bound();
    Bound(const Bound &) = delete;
    Bound &operator=(const Bound &) = delete;

  private:
    SocketWatch &FWatch;
  };
  // Whether a bounded wait ran out of time since the last Attach.
  bool TimedOut() const;

private:
  void Run();
  void ShutDownLocked();

  Interruption FInterruption;
  mutable std::mutex FLock;
  std::condition_variable FChanged;
  int FFd = -1;
  std::chrono::steady_clock::time_point FDeadline = std::chrono::steady_clock::time_point::max();
  bool FTimedOut = false;
  bool FEnding = false;
  std::thread FThread; // last: starts once the fields above are in place
};

} // namespace qm
