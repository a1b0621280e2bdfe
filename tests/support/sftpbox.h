#pragma once

#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "support/boxfixture.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qm::test {

// The SFTP settings of a client that knows the server's host key (known_hosts in dir) and logs
// in by the user's key, without an agent.
inline TSSHSettings KnownServerSettings(const SshServer &server, const std::string &dir) {
  const std::string knownHosts = dir + "/known_hosts";
  std::ofstream(knownHosts) << server.KnownHostsLine() << "\n";
  TSSHSettings ssh;
  ssh.KnownHostsFile = knownHosts;
  ssh.KeyFiles = {server.UserKeyFile()};
  ssh.UseAgent = false;
  return ssh;
}

// Gives the box the server's address and the login that may write there; for sshd, SFTP and
// settings that know its host key (known_hosts in dir).
inline void SetWriteLogin(TINetDirBx &box, const RealFtpServer &server, const std::string &dir) {
  if (const SshServer *sshd = AsSshd(server)) {
    box.SetProtocol(TRemoteProtocol::SFTP);
    box.SetSSH(KnownServerSettings(*sshd, dir));
  }
  box.SetHost(server.host());
  box.SetUser(WriteUserOf(server));
  box.SetPassword(WritePasswordOf(server));
}

// A directory box over SFTP on OpenSSH's sshd, as a host sets it: the protocol, the server's
// user with its password where the server checks passwords, and SSH settings that know the
// host key. SFTP starts in the served directory by its real path (sshd serves no root of its
// own), so paths read below Home(); Ops() gives the trace's requests with Home() as "/".
class SFTPBoxFixture : public BoxFixture {
protected:
  SFTPBoxFixture() { SetWriteLogin(*box, server, home.path()); }

  // The served directory as the server names it.
  std::string Home() const { return std::filesystem::canonical(server.root()).string(); }
  std::string At(const std::string &path) const { return path == "/" ? Home() : Home() + path; }
  std::string RootLine() const { return server.host() + "::" + server.user(); }

  // The requests sent after the first `mark` lines of the trace ("OPENDIR /pub"), paths below
  // Home() as from "/".
  Commands Ops(std::size_t mark) const {
    Commands ops = CommandsSince(mark);
    for (std::string &op : ops)
      op = FromHome(op);
    return ops;
  }
  // The text with each path below Home() as from "/".
  std::string FromHome(const std::string &text) const {
    const std::string home = Home();
    std::string read;
    std::size_t from = 0;
    for (std::size_t at = text.find(home); at != std::string::npos; at = text.find(home, from)) {
      read += text.substr(from, at - from);
      from = at + home.size();
      if (from == text.size() || text[from] == ' ')
        read += '/';
    }
    return read + text.substr(from);
  }

  SshServer server;
  TempDir home{"qm-sftpbox"};
};

} // namespace qm::test
