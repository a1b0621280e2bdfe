/*
 * Turns a protocol value into a concrete client and keeps the clients in an array indexed by that
 * value. Each setter stores its value and then passes it to the clients already in the array. For
 * replays the stored values on a client it has just built, so both paths must cover the same
 * settings.
 */
#include "ftpworker/remoteclients.h"

#include "ftpclient/ftpclient.h"
#include "sftpclient/sftpclient.h"

#include <stdexcept>

namespace qm {

std::unique_ptr<TRemoteClient> MakeRemoteClient(const TConnectionSettings &settings) {
  std::unique_ptr<TRemoteClient> client;
  switch (settings.Protocol) {
  case TRemoteProtocol::FTP:
    client = std::make_unique<TFTPClient>();
    break;
  case TRemoteProtocol::SFTP:
    client = std::make_unique<TSFTPClient>();
    break;
  }
  // The switch has no default, so a value outside its cases arrives here as a null client.
  if (!client)
    throw std::invalid_argument("no session speaks protocol " +
                                std::to_string(int(settings.Protocol)));
  client->SetSettings(settings);
  return client;
}

TRemoteClientSet::TRemoteClientSet(Prepare prepare) : FPrepare(std::move(prepare)) {}

TRemoteClient &TRemoteClientSet::For(TRemoteProtocol protocol) {
  std::lock_guard lock(FLock);
  // The slot is a reference into the array, so filling it below publishes the client; at() throws
  // for a value past the end.
  std::unique_ptr<TRemoteClient> &slot = FClients.at(std::size_t(protocol));
  if (!slot) {
    std::unique_ptr<TRemoteClient> client = MakeRemoteClient({protocol, {}, {}});
    client->SetTraceEnabled(FTraceEnabled);
    if (FConnectTimeout)
      client->SetConnectTimeout(*FConnectTimeout);
    if (FReadTimeout)
      client->SetReadTimeout(*FReadTimeout);
    if (FInterrupted)
      client->Interrupt();
    // Runs with FLock held: a callback that called back into this set would deadlock, as
    // std::mutex is not recursive.
    if (FPrepare)
      FPrepare(*client);
    // Stored last, so that a throw above leaves the slot empty and the next call starts afresh.
    slot = std::move(client);
  }
  return *slot;
}

void TRemoteClientSet::ForEach(const std::function<void(TRemoteClient &client)> &work) const {
  std::lock_guard lock(FLock);
  EachMade(work);
}

// Takes no lock itself, because its callers already hold FLock.
void TRemoteClientSet::EachMade(const std::function<void(TRemoteClient &client)> &work) const {
  for (const auto &client : FClients)
    if (client)
      work(*client);
}

void TRemoteClientSet::Interrupt() {
  std::lock_guard lock(FLock);
  FInterrupted = true;
  EachMade([](TRemoteClient &client) { client.Interrupt(); });
}

void TRemoteClientSet::ClearInterruption() {
  std::lock_guard lock(FLock);
  FInterrupted = false;
  EachMade([](TRemoteClient &client) { client.ClearInterruption(); });
}

void TRemoteClientSet::SetTraceEnabled(bool enabled) {
  std::lock_guard lock(FLock);
  FTraceEnabled = enabled;
  EachMade([enabled](TRemoteClient &client) { client.SetTraceEnabled(enabled); });
}

void TRemoteClientSet::SetConnectTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(FLock);
  FConnectTimeout = timeout;
  EachMade([timeout](TRemoteClient &client) { client.SetConnectTimeout(timeout); });
}

void TRemoteClientSet::SetReadTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(FLock);
  FReadTimeout = timeout;
  EachMade([timeout](TRemoteClient &client) { client.SetReadTimeout(timeout); });
}

} // namespace qm
