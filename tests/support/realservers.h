#pragma once

#include "fixtures/pyftpdserver.h"
#include "fixtures/vsftpdserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace qm::test {

// The real servers that behaviour is tested against; a test suite runs once with each.
enum class ServerKind { Pyftpd, Vsftpd };

// maxBytesPerSecond bounds each data connection (0: no bound).
inline std::unique_ptr<RealFtpServer> StartServer(ServerKind kind, ServerTLS tls = ServerTLS::None,
                                                  std::size_t maxBytesPerSecond = 0) {
  if (kind == ServerKind::Pyftpd)
    return std::make_unique<PyFtpdServer>("127.0.0.1", tls, maxBytesPerSecond);
  return std::make_unique<VsftpdServer>(tls, 0, maxBytesPerSecond);
}

// Names the parameter in test names: .../pyftpdlib, .../vsftpd.
inline std::string KindName(const testing::TestParamInfo<ServerKind> &info) {
  return info.param == ServerKind::Pyftpd ? "pyftpdlib" : "vsftpd";
}

inline auto BothServers() {
  return testing::Values(ServerKind::Pyftpd, ServerKind::Vsftpd);
}

// One server of each kind per process, started when a test first needs it.
inline RealFtpServer &SharedServer(ServerKind kind) {
  static std::map<ServerKind, std::unique_ptr<RealFtpServer>> servers;
  std::unique_ptr<RealFtpServer> &server = servers[kind];
  if (!server)
    server = StartServer(kind);
  return *server;
}

// The name of the running test, fit to be a directory of its own below a shared root.
inline std::string OwnDirectoryName() {
  std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');
  return name;
}

} // namespace qm::test
