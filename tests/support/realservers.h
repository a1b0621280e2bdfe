#pragma once

#include "fixtures/pyftpdserver.h"
#include "fixtures/sshserver.h"
#include "fixtures/vsftpdserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace qm::test {

// The real servers that behaviour is tested against; a test suite runs once with each. Sshd
// speaks SFTP only: suites whose scenarios hold over SFTP too run with it (EveryServer()).
enum class ServerKind { Pyftpd, Vsftpd, Sshd };

// maxBytesPerSecond bounds each data connection (0: no bound); tls and the bound are FTP's.
inline std::unique_ptr<RealFtpServer> StartServer(ServerKind kind, ServerTLS tls = ServerTLS::None,
                                                  std::size_t maxBytesPerSecond = 0) {
  if (kind == ServerKind::Sshd)
    return std::make_unique<SshServer>();
  if (kind == ServerKind::Pyftpd)
    return std::make_unique<PyFtpdServer>("127.0.0.1", tls, maxBytesPerSecond);
  return std::make_unique<VsftpdServer>(tls, 0, maxBytesPerSecond);
}

// Names the parameter in test names: .../pyftpdlib, .../vsftpd, .../sshd.
inline std::string KindName(const testing::TestParamInfo<ServerKind> &info) {
  if (info.param == ServerKind::Sshd)
    return "sshd";
  return info.param == ServerKind::Pyftpd ? "pyftpdlib" : "vsftpd";
}

inline auto BothServers() {
  return testing::Values(ServerKind::Pyftpd, ServerKind::Vsftpd);
}
// The FTP servers and sshd.
inline auto EveryServer() {
  return testing::Values(ServerKind::Pyftpd, ServerKind::Vsftpd, ServerKind::Sshd);
}

inline const SshServer *AsSshd(const RealFtpServer &server) {
  return dynamic_cast<const SshServer *>(&server);
}
// The login that may write on the server: sshd serves only the writing user when it can check
// passwords (as root), and otherwise the user running it, by key alone.
inline std::string WriteUserOf(const RealFtpServer &server) {
  const SshServer *sshd = AsSshd(server);
  return sshd ? sshd->user() : kWriteUser;
}
inline std::string WritePasswordOf(const RealFtpServer &server) {
  const SshServer *sshd = AsSshd(server);
  return !sshd || sshd->PasswordLogins() ? kWritePassword : "";
}
// The path a client names an entry by, given from the served root ("/", "/pub/a.txt"): an FTP
// server serves its root as "/", sshd the real file system, where the root has its real path.
inline std::string ClientPath(const RealFtpServer &server, const std::string &path) {
  if (!AsSshd(server))
    return path;
  const std::string home = std::filesystem::canonical(server.root()).string();
  return path == "/" ? home : home + path;
}
// The URL a drag names an entry by: the scheme, the login and the server's address.
inline std::string UrlOf(const RealFtpServer &server, const std::string &path) {
  return std::string(AsSshd(server) ? "sftp://" : "ftp://") + WriteUserOf(server) + "@" +
         server.host() + ClientPath(server, path);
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
