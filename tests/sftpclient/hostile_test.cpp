// Hostile SFTP servers after the login: sshd keeps the SSH side real, and the tests' scripted peer
// (sftp_peer.py) answers every request as a server would but for one reply, which it breaks.
// Each broken reply must end in a failure of the right kind that a user can read, never in a
// crash, a hang past the read time-out or memory without bound; a refusal keeps the session,
// anything else ends it, and the next connect finds everything usable again.
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "sftpclient/sftpclient.h"
#include "support/patternfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Kind = TFTPFailureKind;

// Every wait on a silent peer lasts this long; generous for a loaded machine's requests.
constexpr auto kReadTimeout = 5s;
// For the sane steps around a broken reply: a loaded machine's sshd may take its time.
constexpr auto kSaneReadTimeout = 60s;
// Four READ or WRITE requests of the session's piece size.
constexpr std::size_t kFileSize = 4 * TSFTPSession::kPieceSize;

bool Readable(const std::string &text) {
  return !text.empty() && std::none_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

class SFTPHostileTest : public testing::Test {
protected:
  void SetUp() override {
    server.MakeDir("sub");
    server.WriteFile("file.txt", "12345");
    test::WritePatternFile(server.root() + "/big.bin", kFileSize, 7);
    std::filesystem::create_symlink("../file.txt", server.root() + "/sub/link");
    std::ofstream(knownHosts) << server.KnownHostsLine() << "\n";
    TConnectionSettings settings{TRemoteProtocol::SFTP, {}, {}};
    settings.SSH.KnownHostsFile = knownHosts;
    settings.SSH.KeyFiles = {server.UserKeyFile()};
    settings.SSH.UseAgent = false;
    client.SetHost(server.host());
    client.SetUsername(server.user());
    client.SetSettings(settings);
    client.SetReadTimeout(kSaneReadTimeout);
  }

  std::vector<std::string> RootNames() {
    std::vector<std::string> names;
    client.List(names, "", false);
    std::sort(names.begin(), names.end());
    return names;
  }

  void Download() {
    client.Retrieve(
        "big.bin", 0, -1, [](const char *, std::size_t) {}, [] { return true; });
  }
  void Upload() {
    const std::string content(kFileSize, 'u');
    std::size_t at = 0;
    client.Store(
        "up.bin", 0,
        [&](char *buffer, std::size_t size) {
          const std::size_t piece = std::min(size, content.size() - at);
          content.copy(buffer, piece, at);
          at += piece;
          return piece;
        },
        [] { return true; });
  }

  test::SshServer server{true, test::SshSubsystem::ScriptedPeer};
  test::TempDir home{"qm-sftphostile"};
  const std::string knownHosts = home.path() + "/known_hosts";
  TSFTPClient client;
};

TEST_F(SFTPHostileTest, EachBrokenReplyFailsClearlyAndTheNextSessionWorks) {
  std::vector<std::string> lines;
  const std::map<std::string, std::function<void()>> operations = {
      {"connect", [] {}},
      {"list", [&] { client.List(lines, "", true); }},
      {"list links", [&] { client.List(lines, "sub", true); }},
      {"change dir", [&] { client.ChangeDir("sub"); }},
      {"size", [&] { client.Size("file.txt"); }},
      {"rename", [&] { client.Rename("file.txt", "new.txt"); }},
      {"download", [&] { Download(); }},
      {"upload", [&] { Upload(); }},
  };
  struct Case {
    const char *operation;
    const char *scenario; // as sftp_peer.py reads it
    Kind kind;
    const char *text = ""; // a part of the failure's message
  };
  const Case cases[] = {
      {"connect", "INIT truncate", Kind::ConnectionLost},
      {"connect", "INIT length-huge", Kind::ProtocolError},
      {"connect", "INIT wrong-type", Kind::ProtocolError},
      {"connect", "REALPATH truncate", Kind::ConnectionLost},
      {"connect", "REALPATH huge-count", Kind::ProtocolError, "resolved it to \"one\""},
      {"connect", "REALPATH silence", Kind::TimedOut},
      {"list", "OPENDIR wrong-id", Kind::ProtocolError},
      {"list", "OPENDIR wrong-type", Kind::ProtocolError},
      {"list", "READDIR huge-count", Kind::ProtocolError},
      {"list", "READDIR name-past-end", Kind::ProtocolError},
      {"list", "READDIR longname-past-end", Kind::ProtocolError},
      {"list", "READDIR extended-missing", Kind::ProtocolError},
      {"list", "READDIR length-zero", Kind::ProtocolError},
      {"list", "READDIR length-huge", Kind::ProtocolError},
      {"list", "READDIR truncate", Kind::ConnectionLost},
      {"list", "READDIR endless", Kind::ProtocolError, "lists big.bin twice"},
      {"list", "READDIR silence", Kind::TimedOut},
      {"list links", "READLINK wrong-type", Kind::ProtocolError},
      {"list links", "READLINK truncate", Kind::ConnectionLost},
      {"change dir", "REALPATH huge-count", Kind::ProtocolError, "resolved it to \"one\""},
      {"size", "STAT wrong-type", Kind::ProtocolError},
      {"size", "STAT extended-missing", Kind::ProtocolError},
      {"size", "STAT wrong-id", Kind::ProtocolError},
      {"size", "STAT unknown-status", Kind::ServerRefused, "Failure (status 77)"},
      {"rename", "LSTAT extended-missing", Kind::ProtocolError},
      {"size", "STAT status-short", Kind::ProtocolError},
      {"download", "OPEN wrong-type", Kind::ProtocolError},
      {"download", "READ data-longer", Kind::ProtocolError},
      {"download", "READ wrong-id 2", Kind::ProtocolError},
      {"download", "READ length-huge 1", Kind::ProtocolError},
      {"download", "READ truncate 3", Kind::ConnectionLost},
      {"download", "READ silence 3", Kind::TimedOut},
      {"download", "READ unknown-status 1", Kind::ServerRefused, "Failure (status 77)"},
      {"upload", "WRITE wrong-id 2", Kind::ProtocolError},
      {"upload", "WRITE status-short 2", Kind::ProtocolError},
      {"upload", "WRITE truncate 2", Kind::ConnectionLost},
      {"upload", "WRITE silence 2", Kind::TimedOut},
      {"upload", "CLOSE unknown-status", Kind::ServerRefused, "Failure (status 77)"},
  };
  const std::vector<std::string> rootNames = {"big.bin", "file.txt", "sub"};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.operation) + ": " + c.scenario);
    std::optional<TFTPFailure> failure;
    std::string text;
    try {
      if (c.operation != std::string("connect"))
        client.Connect();
      server.SetPeerScenario(c.scenario);
      client.SetReadTimeout(kReadTimeout);
      if (c.operation == std::string("connect"))
        client.Connect();
      operations.at(c.operation)();
    } catch (const std::exception &error) {
      failure = FailureOf(error);
      text = error.what();
    }
    client.SetReadTimeout(kSaneReadTimeout);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->Kind, c.kind) << text;
    EXPECT_NE(text.find(c.text), std::string::npos) << text;
    EXPECT_TRUE(Readable(text)) << text;
    // A refusal keeps the session as it is; what else ends it.
    EXPECT_EQ(client.Connected(), c.kind == Kind::ServerRefused) << text;
    if (client.Connected()) {
      EXPECT_EQ(RootNames().front(), "big.bin");
    }
    // Nothing was renamed on the strength of a broken answer.
    EXPECT_TRUE(server.Exists("file.txt"));
    EXPECT_FALSE(server.Exists("new.txt"));

    server.SetPeerScenario("");
    client.Connect();
    std::filesystem::remove(server.root() + "/up.bin");
    EXPECT_EQ(RootNames(), rootNames);
  }
}

TEST_F(SFTPHostileTest, NamesThatAreNotPlainNamesAreLeftOut) {
  // The peer lists "a/b", "x\0y", "..", ".", "", "../up" and "good.txt".
  server.SetPeerScenario("READDIR odd-names");
  client.Connect();
  std::vector<std::string> names;
  ASSERT_TRUE(client.ListEntries([&](const TRemoteEntry &entry) { names.push_back(entry.Name); }));
  std::sort(names.begin(), names.end());
  // libssh hands names over as C strings: "x\0y" arrives as "x", the name the user then sees
  // and acts on.
  EXPECT_EQ(names, (std::vector<std::string>{"good.txt", "x"}));
  EXPECT_TRUE(client.Connected());
}

} // namespace
} // namespace qm
