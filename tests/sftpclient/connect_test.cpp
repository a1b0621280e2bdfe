// The SFTP session's connection, host-key trust and logins against OpenSSH's sshd.
#include "fixtures/process.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "fixtures/writeuser.h"
#include "sftpclient/sftpsession.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace qm {
namespace {

using namespace std::chrono_literals;

bool Holds(const std::vector<std::string> &trace, const std::string &line) {
  return std::find(trace.begin(), trace.end(), line) != trace.end();
}

bool AnyStartsWith(const std::vector<std::string> &trace, const std::string &start) {
  return std::any_of(trace.begin(), trace.end(),
                     [&](const std::string &line) { return line.rfind(start, 0) == 0; });
}

class SFTPConnectTest : public testing::Test {
protected:
  void SetUp() override { server = std::make_unique<test::SshServer>(); }

  // A session for the server's user that knows the server's host key and has no key files.
  std::unique_ptr<TSFTPSession> Session(bool knowHost = true) {
    if (knowHost)
      std::ofstream(knownHosts) << server->KnownHostsLine() << "\n";
    auto session = std::make_unique<TSFTPSession>();
    session->SetHost(server->host());
    session->SetUsername(server->user());
    session->SetKnownHostsFile(knownHosts);
    session->SetUseAgent(false);
    session->SetTraceEnabled(true);
    return session;
  }

  test::TempDir home{"qm-sftphome"};
  const std::string knownHosts = home.path() + "/known_hosts";
  std::unique_ptr<test::SshServer> server;
};

TEST_F(SFTPConnectTest, AKnownHostTakesTheKeyFileAndStartsSFTP) {
  auto session = Session();
  session->SetKeyFiles({home.path() + "/missing", server->UserKeyFile()});
  session->Connect();
  EXPECT_TRUE(session->Connected());
  const std::vector<std::string> trace = session->Trace();
  EXPECT_TRUE(Holds(trace, "* host key " + server->HostKeyType() + " " +
                               server->HostKeyFingerprint() + " known"));
  EXPECT_TRUE(Holds(trace, "> AUTH publickey " + server->UserKeyFile()));
  EXPECT_FALSE(AnyStartsWith(trace, "> AUTH password"));
  EXPECT_TRUE(Holds(trace, "> SFTP start"));
  EXPECT_EQ(trace.back(), "* logged in");
  session->Disconnect();
  EXPECT_FALSE(session->Connected());
}

TEST_F(SFTPConnectTest, AnUnknownHostKeyIsShownAndAcceptedOnceAlwaysOrRefused) {
  struct Case {
    TSSHHostKeyAnswer Answer;
    bool Connects;
    bool Written;
  };
  for (const Case &c : {Case{TSSHHostKeyAnswer::AcceptOnce, true, false},
                        Case{TSSHHostKeyAnswer::AcceptAlways, true, true},
                        Case{TSSHHostKeyAnswer::Refuse, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.Answer));
    std::filesystem::remove(knownHosts);
    server = std::make_unique<test::SshServer>();
    auto session = Session(false);
    session->SetKeyFiles({server->UserKeyFile()});
    std::vector<TSSHHostKey> asked;
    session->OnHostKey = [&](const TSSHHostKey &key) {
      asked.push_back(key);
      return c.Answer;
    };
    try {
      session->Connect();
      EXPECT_TRUE(c.Connects);
    } catch (const ESSHHostKeyError &error) {
      EXPECT_FALSE(c.Connects) << error.what();
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::CertificateRefused);
      EXPECT_EQ(FailureOf(error).HostKey, error.Key()); // for a host to show and pin
      EXPECT_EQ(error.Key().Fingerprint, server->HostKeyFingerprint());
      EXPECT_FALSE(AnyStartsWith(session->Trace(), "> AUTH"));
      EXPECT_FALSE(server->SawAuthentication()) << server->Log();
    }
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].State, TSSHHostKeyState::Unknown);
    EXPECT_EQ(asked[0].Type, server->HostKeyType());
    EXPECT_EQ(asked[0].Fingerprint, server->HostKeyFingerprint());
    EXPECT_EQ(asked[0].Host, "[127.0.0.1]:" + std::to_string(server->port()));
    EXPECT_EQ(test::FileText(knownHosts)
                      .find(server->KnownHostsLine().substr(server->KnownHostsLine().find(' ') +
                                                            1)) != std::string::npos,
              c.Written)
        << test::FileText(knownHosts);
    if (c.Written) {
      // The next session finds the key known and asks nothing.
      auto next = Session(false);
      next->SetKeyFiles({server->UserKeyFile()});
      next->Connect();
      EXPECT_TRUE(Holds(next->Trace(), "* host key " + server->HostKeyType() + " " +
                                           server->HostKeyFingerprint() + " known"));
    }
  }
}

TEST_F(SFTPConnectTest, AChangedHostKeyIsRefusedWithBothFingerprintsAndNothingIsAsked) {
  auto session = Session();
  session->SetKeyFiles({server->UserKeyFile()});
  const std::string before = server->HostKeyFingerprint();
  server->ReplaceHostKey();
  bool asked = false;
  session->OnHostKey = [&](const TSSHHostKey &) {
    asked = true;
    return TSSHHostKeyAnswer::AcceptAlways;
  };
  try {
    session->Connect();
    FAIL() << "connected with a changed host key";
  } catch (const ESSHHostKeyError &error) {
    EXPECT_EQ(error.Key().State, TSSHHostKeyState::Changed);
    EXPECT_EQ(error.Key().KnownFingerprint, before);
    EXPECT_EQ(error.Key().Fingerprint, server->HostKeyFingerprint());
    EXPECT_NE(std::string(error.what()).find(before), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(server->HostKeyFingerprint()), std::string::npos);
    EXPECT_TRUE(FailureOf(error).Certificate->AgainstPin);
    EXPECT_EQ(FailureOf(error).HostKey, error.Key());
  }
  EXPECT_FALSE(asked);
  EXPECT_FALSE(session->Connected());
  EXPECT_FALSE(AnyStartsWith(session->Trace(), "> AUTH"));
  EXPECT_FALSE(server->SawAuthentication()) << server->Log();
}

TEST_F(SFTPConnectTest, PasswordAndKeyboardInteractiveLoginsNeverShowThePassword) {
  if (!server->PasswordLogins())
    GTEST_SKIP() << "sshd checks passwords only as root";
  struct Case {
    const char *Name;
    bool OfferPassword;
    std::string Password;
    const char *Method; // the trace line of the method that must answer
    bool LogsIn;
  };
  const Case cases[] = {
      {"password", true, test::kWritePassword, "> AUTH password ****", true},
      {"keyboard-interactive", false, test::kWritePassword, "> answer ****", true},
      {"wrong password", true, "not-the-password", "> AUTH password ****", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    server = std::make_unique<test::SshServer>(c.OfferPassword);
    auto session = Session();
    session->SetPassword(c.Password);
    try {
      session->Connect();
      EXPECT_TRUE(c.LogsIn);
    } catch (const EFTPLoginError &error) {
      EXPECT_FALSE(c.LogsIn) << error.what();
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::LoginRefused);
      EXPECT_EQ(std::string(error.what()).find(c.Password), std::string::npos);
    }
    EXPECT_EQ(session->Connected(), c.LogsIn);
    const std::vector<std::string> trace = session->Trace();
    EXPECT_TRUE(Holds(trace, c.Method));
    for (const std::string &line : trace)
      EXPECT_EQ(line.find(c.Password), std::string::npos) << line;
  }
}

TEST_F(SFTPConnectTest, TheAgentsKeyLogsIn) {
  const std::string socket = home.path() + "/agent.sock";
  test::ServerProcess agent({"/usr/bin/ssh-agent", "-D", "-a", socket}, home.path() + "/agent.log");
  for (int i = 0; i < 250 && !std::filesystem::exists(socket); ++i)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(::setenv("SSH_AUTH_SOCK", socket.c_str(), 1), 0);
  ASSERT_EQ(test::RunToEnd({"/usr/bin/ssh-add", "-q", server->UserKeyFile()}), 0);
  auto session = Session();
  session->SetUseAgent(true);
  session->Connect();
  ::unsetenv("SSH_AUTH_SOCK");
  EXPECT_TRUE(session->Connected());
  const std::vector<std::string> trace = session->Trace();
  const auto agentLine = std::find(trace.begin(), trace.end(), "> AUTH agent");
  ASSERT_NE(agentLine, trace.end());
  EXPECT_EQ(*std::next(agentLine), "< accepted");
}

// A listener that takes connections into its backlog and never says a word.
class SilentPeer {
public:
  SilentPeer() : FFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(FFd, reinterpret_cast<sockaddr *>(&address), size) != 0 || ::listen(FFd, 4) != 0 ||
        ::getsockname(FFd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
      throw std::runtime_error("no listener");
    FPort = ntohs(address.sin_port);
  }
  ~SilentPeer() { ::close(FFd); }
  std::string Host() const { return "127.0.0.1:" + std::to_string(FPort); }
  // Takes the next connection, writes the bytes to it and closes it.
  void AnswerOnce(const std::string &bytes) const {
    const int connection = ::accept(FFd, nullptr, nullptr);
    if (connection < 0)
      return;
    [[maybe_unused]] const ssize_t written = ::write(connection, bytes.data(), bytes.size());
    ::shutdown(connection, SHUT_WR);
    char sink[4096];
    while (::read(connection, sink, sizeof sink) > 0) {
    }
    ::close(connection);
  }

private:
  int FFd;
  std::uint16_t FPort = 0;
};

TEST_F(SFTPConnectTest, ASilentPeerTimesOutOrIsInterrupted) {
  SilentPeer peer;
  {
    auto session = Session();
    session->SetHost(peer.Host());
    session->SetUsername(""); // the local user's name, as ssh takes it
    session->SetReadTimeout(300ms);
    try {
      session->Connect();
      FAIL() << "connected to a silent peer";
    } catch (const EFTPSocketError &error) {
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::TimedOut) << error.what();
    }
  }
  auto session = Session();
  session->SetHost(peer.Host());
  // Far longer than the test may take: only the interruption can end the wait.
  session->SetReadTimeout(std::chrono::minutes(10));
  std::thread interrupter([&] {
    std::this_thread::sleep_for(300ms);
    session->Interrupt();
  });
  try {
    session->Connect();
    ADD_FAILURE() << "connected to a silent peer";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::Interrupted) << error.what();
  }
  interrupter.join();
  // Interrupted stays so until cleared; then the session connects again.
  EXPECT_THROW(session->Connect(), EFTPSocketError);
  session->ClearInterruption();
  session->SetHost(server->host());
  session->SetKeyFiles({server->UserKeyFile()});
  session->Connect();
  EXPECT_TRUE(session->Connected());
}

TEST_F(SFTPConnectTest, APeerThatBreaksTheProtocolGivesAClearFailure) {
  SilentPeer peer;
  const std::string banner = "SSH-2.0-OpenSSH_9.2\r\n";
  const std::string cases[] = {
      "",                                                  // closed at once
      "220 an FTP server\r\n",                             // another protocol
      banner + std::string("\xff\xff\xff\xff", 4),         // a packet longer than any
      banner + std::string("\x00\x00\x00\x0c\x0a\x14", 6), // cut short
      banner + std::string(3000, '\x07'),                  // noise
  };
  for (const std::string &bytes : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    std::thread answer([&] { peer.AnswerOnce(bytes); });
    auto session = Session();
    session->SetHost(peer.Host());
    try {
      session->Connect();
      ADD_FAILURE() << "connected";
    } catch (const EFTPError &error) {
      const TFTPFailureKind kind = FailureOf(error).Kind;
      EXPECT_TRUE(kind == TFTPFailureKind::ConnectionLost || kind == TFTPFailureKind::ProtocolError)
          << static_cast<int>(kind) << " " << error.what();
    }
    EXPECT_FALSE(session->Connected());
    answer.join();
  }
}

} // namespace
} // namespace qm
