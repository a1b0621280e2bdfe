#pragma once

#include "dirbox/netdirbox.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <memory>

namespace qm::test {

// Starts the real server of a suite's parameter and gives the box the details of the user who
// may write there; nil (and a failed test) when the server does not start.
inline std::unique_ptr<RealFtpServer> StartServerForBox(TINetDirBx &box, ServerKind kind) {
  std::unique_ptr<RealFtpServer> server;
  try {
    server = StartServer(kind);
  } catch (const std::exception &error) {
    ADD_FAILURE() << "server did not start: " << error.what();
    return nullptr;
  }
  box.SetHost(server->host());
  box.SetUser(kWriteUser);
  box.SetPassword(kWritePassword);
  return server;
}

} // namespace qm::test
