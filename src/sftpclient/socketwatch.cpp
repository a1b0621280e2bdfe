/*
 * Cuts another thread's blocking call short by shutting down the socket it waits on. Run sleeps on
 * FChanged until a Bound sets FDeadline, then until that moment, and cuts the socket if the
 * deadline has passed. FLock covers each change of descriptor or deadline, and a deadline change
 * is followed by a notify that wakes Run to read it afresh.
 */
#include "sftpclient/socketwatch.h"

#include <sys/socket.h>

namespace qm {

SocketWatch::SocketWatch() : FThread([this] { Run(); }) {}

SocketWatch::~SocketWatch() {
  {
    std::lock_guard lock(FLock);
    FEnding = true;
  }
  FChanged.notify_all();
  FThread.join();
}

void SocketWatch::Attach(int fd) {
  std::lock_guard lock(FLock);
  FFd = fd;
  FTimedOut = false;
  // An Interrupt that came before the socket existed still cuts it.
  if (FInterruption.Raised())
    ShutDownLocked();
}

void SocketWatch::Detach() {
  std::lock_guard lock(FLock);
  FFd = -1;
}

void SocketWatch::ShutDown() {
  std::lock_guard lock(FLock);
  ShutDownLocked();
}

void SocketWatch::Interrupt() {
  std::lock_guard lock(FLock);
  FInterruption.Raise();
  ShutDownLocked();
}

void SocketWatch::ClearInterruption() {
  FInterruption.Clear();
}

bool SocketWatch::TimedOut() const {
  std::lock_guard lock(FLock);
  return FTimedOut;
}

// The caller holds FLock. The descriptor stays open: shutdown ends the traffic, not the ownership.
void SocketWatch::ShutDownLocked() {
  if (FFd >= 0)
    ::shutdown(FFd, SHUT_RDWR);
}

void SocketWatch::Run() {
  std::unique_lock lock(FLock);
  while (!FEnding) {
    if (FDeadline == std::chrono::steady_clock::time_point::max()) {
      FChanged.wait(lock);
      continue;
    }
    // The clock is compared again because a Bound may have moved FDeadline while this thread
    // waited to get the lock back.
    if (FChanged.wait_until(lock, FDeadline) == std::cv_status::timeout &&
        std::chrono::steady_clock::now() >= FDeadline) {
      FTimedOut = true;
      FDeadline = std::chrono::steady_clock::time_point::max();
      ShutDownLocked();
    }
  }
}

SocketWatch::Bound::Bound(SocketWatch &watch, std::chrono::milliseconds timeout) : FWatch(watch) {
  {
    std::lock_guard lock(FWatch.FLock);
    FWatch.FDeadline = std::chrono::steady_clock::now() + timeout;
  }
  FWatch.FChanged.notify_all();
}

SocketWatch::Bound::~Bound() {
  {
    std::lock_guard lock(FWatch.FLock);
    FWatch.FDeadline = std::chrono::steady_clock::time_point::max();
  }
  FWatch.FChanged.notify_all();
}

} // namespace qm
