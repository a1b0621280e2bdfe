#pragma once

#include "ftpclient/ftpclient.h"

#include <algorithm>
#include <memory>
#include <string>

namespace qm::test {

// A client for the host with the login set and its trace on; not yet connected.
inline std::unique_ptr<TFTPClient> NewClient(const std::string &host, const std::string &user,
                                             const std::string &password) {
  auto client = std::make_unique<TFTPClient>();
  client->SetHost(host);
  client->SetUsername(user);
  client->SetPassword(password);
  client->SetTraceEnabled(true);
  return client;
}

// Commands in the trace ("> ..." lines): the round trips made.
inline int CommandsSent(const TFTPClient &client) {
  const std::vector<std::string> trace = client.Trace();
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [](const std::string &line) {
    return line.rfind("> ", 0) == 0;
  }));
}

inline bool TraceHas(const TFTPClient &client, const std::string &line) {
  const std::vector<std::string> trace = client.Trace();
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

} // namespace qm::test
