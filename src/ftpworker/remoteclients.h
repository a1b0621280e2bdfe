#pragma once

// Where the worker and the transfer queue get their sessions: the one place that knows which
// class speaks which protocol.

#include "ftpclient/remoteclient.h"

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace qm {

// A session for the settings' protocol, given the settings.
std::unique_ptr<TRemoteClient> MakeRemoteClient(const TConnectionSettings &settings);

// One session per protocol, each made on its first use and then kept for the set's life: the
// owner switches between them, and another thread may reach those made (to interrupt their
// waits, to read their traces) without ever meeting one that is half made or gone. A session
// costs only when used (an SFTP one has a thread of its own), so a protocol never spoken makes
// none. What the set is told for all its sessions (an interruption, the trace switch, the
// time-outs) holds for those made afterwards too.
//
// Thread contract: For belongs to the owner's thread, which alone makes sessions; every other
// member may be called from any thread. FLock guards FClients and the settings kept for later
// sessions. A session is made, given them and published under FLock, so that an Interrupt
// either finds it whole or comes first and is given to it at birth. ForEach runs its work
// under FLock: the work must not wait for the owner.
class TRemoteClientSet {
public:
  using Prepare = std::function<void(TRemoteClient &client)>;
  // prepare is given each session as it is made, on the owner's thread, before any other
  // thread can reach it.
  explicit TRemoteClientSet(Prepare prepare = {});
  TRemoteClient &For(TRemoteProtocol protocol);
  // The sessions made so far.
  void ForEach(const std::function<void(TRemoteClient &client)> &work) const;

  // Ends the waits of every session, and of those made later, until ClearInterruption.
  void Interrupt();
  void ClearInterruption();
  void SetTraceEnabled(bool enabled);
  void SetConnectTimeout(std::chrono::milliseconds timeout);
  void SetReadTimeout(std::chrono::milliseconds timeout);

private:
  void EachMade(const std::function<void(TRemoteClient &client)> &work) const; // under FLock

  const Prepare FPrepare;
  mutable std::mutex FLock;
  std::array<std::unique_ptr<TRemoteClient>, kRemoteProtocolCount> FClients;
  bool FInterrupted = false;
  bool FTraceEnabled = false;
  std::optional<std::chrono::milliseconds> FConnectTimeout; // unset: the session's default
  std::optional<std::chrono::milliseconds> FReadTimeout;
};

} // namespace qm
