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
  if (!client)
    throw std::invalid_argument("no session speaks protocol " +
                                std::to_string(int(settings.Protocol)));
  client->SetSettings(settings);
  return client;
}

TRemoteClientSet::TRemoteClientSet() {
  for (std::size_t protocol = 0; protocol < FClients.size(); ++protocol)
    FClients[protocol] = MakeRemoteClient({TRemoteProtocol(protocol), {}, {}});
}

TRemoteClient &TRemoteClientSet::For(TRemoteProtocol protocol) const {
  return *FClients.at(std::size_t(protocol));
}

void TRemoteClientSet::ForEach(const std::function<void(TRemoteClient &client)> &work) const {
  for (const auto &client : FClients)
    work(*client);
}

} // namespace qm
