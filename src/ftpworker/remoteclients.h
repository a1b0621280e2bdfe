#pragma once

// Where the worker and the transfer queue get their sessions: the one place that knows which
// class speaks which protocol.

#include "ftpclient/remoteclient.h"

#include <array>
#include <functional>
#include <memory>

namespace qm {

// A session for the settings' protocol, given the settings.
std::unique_ptr<TRemoteClient> MakeRemoteClient(const TConnectionSettings &settings);

// One session per protocol, all made at once and kept together for the set's life: the owner
// switches between them, and another thread may reach any of them at any time (to interrupt
// its waits, to read its trace) without ever meeting one that is gone.
class TRemoteClientSet {
public:
  TRemoteClientSet();
  TRemoteClient &For(TRemoteProtocol protocol) const;
  void ForEach(const std::function<void(TRemoteClient &client)> &work) const;

private:
  std::array<std::unique_ptr<TRemoteClient>, kRemoteProtocolCount> FClients;
};

} // namespace qm
