#pragma once

#include "fixtures/sshserver.h"
#include "sftpclient/sftpsession.h"

#include <fstream>
#include <string>

namespace qm::bench {

// Logs the session in to the fixtures' sshd by the user's key alone (no agent), the server's
// host key written to knownHosts first.
inline TSFTPSession &ConnectedByKey(TSFTPSession &session, const test::SshServer &server,
                                    const std::string &knownHosts) {
  std::ofstream(knownHosts) << server.KnownHostsLine() << "\n";
  session.SetHost(server.host());
  session.SetUsername(server.user());
  session.SetKnownHostsFile(knownHosts);
  session.SetUseAgent(false);
  session.SetKeyFiles({server.UserKeyFile()});
  session.Connect();
  return session;
}

} // namespace qm::bench
