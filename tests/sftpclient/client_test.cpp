// The SFTP session behind TRemoteClient against OpenSSH's sshd: host keys pinned through the
// settings, refusals with the codes the worker reads, listings as entries and as lines.
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "sftpclient/sftpclient.h"
#include "support/pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace qm {
namespace {

using namespace std::chrono_literals;

std::string FileText(const std::string &path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class SFTPClientTest : public testing::Test {
protected:
  // A client for the server's user, logging in by key, with known_hosts knowing the server
  // when asked.
  void Prepare(bool knowHost) {
    if (knowHost)
      std::ofstream(knownHosts) << server.KnownHostsLine() << "\n";
    client.SetHost(server.host());
    client.SetUsername(server.user());
    client.SetSettings(Settings({}));
    client.SetTraceEnabled(true);
  }
  TConnectionSettings Settings(const std::string &pin, bool remember = false) const {
    TConnectionSettings settings{TRemoteProtocol::SFTP, {}, {}};
    settings.SSH.KnownHostsFile = knownHosts;
    settings.SSH.KeyFiles = {server.UserKeyFile()};
    settings.SSH.UseAgent = false;
    settings.SSH.PinnedHostKeyFingerprint = pin;
    settings.SSH.RememberPinnedHostKey = remember;
    return settings;
  }
  // The failure of a connect that is refused, or nullopt when it connects.
  std::optional<TFTPFailure> ConnectFailure() {
    try {
      client.Connect();
    } catch (const std::exception &error) {
      return FailureOf(error);
    }
    return std::nullopt;
  }
  // The reply code of a refusal, or -1 when the call did not fail.
  template <typename Call> int RefusalCode(Call call) {
    try {
      call();
    } catch (const EFTPReplyError &error) {
      EXPECT_TRUE(client.Connected()) << error.what(); // a refusal ends nothing
      return error.Code();
    }
    return -1;
  }

  test::SshServer server;
  test::TempDir home{"qm-sftphome"};
  const std::string knownHosts = home.path() + "/known_hosts";
  TSFTPClient client;
};

TEST_F(SFTPClientTest, AnUnknownHostKeyIsTakenOnlyWhenItsFingerprintIsPinned) {
  struct Case {
    const char *name;
    bool pinTheKey;
    std::string otherPin;
    bool remember;
    bool connects;
  };
  const std::string otherKey = "SHA256:" + std::string(43, 'A');
  for (const Case &c :
       {Case{"nothing pinned", false, "", false, false},
        Case{"another key pinned", false, otherKey, true, false},
        Case{"pinned once", true, "", false, true}, Case{"pinned always", true, "", true, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(knownHosts);
    Prepare(false);
    client.SetSettings(
        Settings(c.pinTheKey ? server.HostKeyFingerprint() : c.otherPin, c.remember));
    client.ClearTrace();
    const std::optional<TFTPFailure> failure = ConnectFailure();
    EXPECT_EQ(client.Connected(), c.connects);
    if (!c.connects) {
      ASSERT_TRUE(failure);
      EXPECT_EQ(failure->Kind, TFTPFailureKind::CertificateRefused);
      ASSERT_TRUE(failure->HostKey);
      EXPECT_EQ(failure->HostKey->State, TSSHHostKeyState::Unknown);
      EXPECT_EQ(failure->HostKey->Type, server.HostKeyType());
      EXPECT_EQ(failure->HostKey->Fingerprint, server.HostKeyFingerprint());
      // Ended before a password or a key was offered.
      const std::vector<std::string> trace = client.Trace();
      EXPECT_FALSE(std::any_of(trace.begin(), trace.end(),
                               [](const std::string &line) { return line.starts_with("> AUTH"); }));
    }
    const bool written =
        FileText(knownHosts)
            .find(server.KnownHostsLine().substr(server.KnownHostsLine().find(' ') + 1)) !=
        std::string::npos;
    EXPECT_EQ(written, c.connects && c.remember);
    client.Disconnect();
  }
}

TEST_F(SFTPClientTest, AChangedHostKeyIsRefusedWhateverIsPinned) {
  Prepare(true);
  const std::string known = server.HostKeyFingerprint();
  server.ReplaceHostKey();
  client.SetSettings(Settings(server.HostKeyFingerprint(), true));
  const std::optional<TFTPFailure> failure = ConnectFailure();
  ASSERT_TRUE(failure);
  ASSERT_TRUE(failure->HostKey);
  EXPECT_EQ(failure->HostKey->State, TSSHHostKeyState::Changed);
  EXPECT_EQ(failure->HostKey->Fingerprint, server.HostKeyFingerprint());
  EXPECT_EQ(failure->HostKey->KnownFingerprint, known);
  EXPECT_TRUE(failure->Certificate->AgainstPin);
  EXPECT_FALSE(client.Connected());
}

TEST_F(SFTPClientTest, SettingsKeepTheSSHPartAndTheSessionIsAlwaysEncrypted) {
  Prepare(true);
  TConnectionSettings given = Settings("SHA256:x");
  given.TLS.Mode = TFTPTLSMode::Required;
  client.SetSettings(given);
  EXPECT_EQ(client.Settings(), TConnectionSettings::Of(TRemoteProtocol::SFTP, {}, given.SSH));
  EXPECT_FALSE(client.Security().Encrypted());
  client.Connect();
  EXPECT_TRUE(client.Security().Encrypted());
  EXPECT_TRUE(client.Security().DataProtected);
}

TEST_F(SFTPClientTest, RefusalsCarryTheCodesTheWorkerReads) {
  server.MakeDir("dir");
  server.WriteFile("file.txt", "12345");
  server.WriteFile("dir/inner.txt");
  Prepare(true);
  client.Connect();
  struct Case {
    const char *name;
    std::function<void()> call;
    int code;
  };
  const Case cases[] = {
      {"size of a missing file", [&] { client.Size("missing"); }, 550},
      {"size of a directory", [&] { client.Size("dir"); }, 550},
      {"delete a missing file", [&] { client.Delete("missing"); }, 550},
      {"enter a file", [&] { client.ChangeDir("file.txt"); }, 550},
      {"remove a directory that holds a file", [&] { client.RemoveDir("dir"); }, 550},
      {"rename onto an existing name", [&] { client.Rename("file.txt", "dir"); }, 550},
      {"make an existing directory", [&] { client.MakeDir("dir"); }, 550},
      {"a size that is there", [&] { EXPECT_EQ(client.Size("file.txt"), 5); }, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusalCode(c.call), c.code);
  }
  EXPECT_TRUE(server.Exists("file.txt"));
  EXPECT_EQ(FTPCodeOfSFTPStatus(8), 502); // SSH_FX_OP_UNSUPPORTED: the server lacks it
}

TEST_F(SFTPClientTest, ARenameOntoAPlainFileReplacesItAsOverFTPAndAFailedOneKeepsIt) {
  server.WriteFile("new.txt", "new");
  server.WriteFile("old.txt", "old");
  Prepare(true);
  client.Connect();
  client.Rename("new.txt", "old.txt");
  EXPECT_EQ(server.ReadFile("old.txt"), "new");
  EXPECT_FALSE(server.Exists("new.txt"));
  // A source that is not there: the target comes back under its own name.
  EXPECT_EQ(RefusalCode([&] { client.Rename("missing.txt", "old.txt"); }), 550);
  EXPECT_EQ(server.ReadFile("old.txt"), "new");
  std::vector<std::string> names;
  client.List(names, "", false);
  EXPECT_EQ(names, std::vector<std::string>{"old.txt"}); // nothing left aside
}

TEST_F(SFTPClientTest, ListingsComeAsEntriesAndAsTheServersLines) {
  server.MakeDir("sub");
  server.WriteFile("a file.txt", "abc");
  std::filesystem::create_symlink("sub", server.root() + "/to-sub");
  std::filesystem::create_symlink("a file.txt", server.root() + "/to-file");
  std::filesystem::create_symlink("missing", server.root() + "/dangling");
  Prepare(true);
  client.Connect();

  std::map<std::string, TRemoteEntry> entries;
  ASSERT_TRUE(client.ListEntries([&](const TRemoteEntry &entry) { entries[entry.Name] = entry; }));
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries["sub"].Type, TRemoteEntry::Kind::Directory);
  EXPECT_EQ(entries["a file.txt"].Type, TRemoteEntry::Kind::File);
  EXPECT_EQ(entries["a file.txt"].Size, 3);
  EXPECT_GT(entries["a file.txt"].ModificationTime, 0);
  EXPECT_FALSE(entries["a file.txt"].Owner.empty());
  EXPECT_EQ(entries["to-sub"].Type, TRemoteEntry::Kind::Link);
  EXPECT_EQ(entries["to-sub"].LinkTo, TRemoteEntry::Target::Directory);
  EXPECT_EQ(entries["to-sub"].LinkText, "sub");
  EXPECT_EQ(entries["to-file"].LinkTo, TRemoteEntry::Target::File);
  EXPECT_EQ(entries["dangling"].LinkTo, TRemoteEntry::Target::Unreadable);

  std::vector<std::string> names;
  client.List(names, "-p", false);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"a file.txt", "dangling", "sub/", "to-file", "to-sub"}));
  std::vector<std::string> lines;
  client.List(lines, "-a", true);
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string &line : lines)
    EXPECT_TRUE(line.starts_with("-") || line.starts_with("d") || line.starts_with("l")) << line;
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string &line) {
    return line.starts_with("d") && line.ends_with(" sub");
  }));
  // A directory as the specifier.
  client.List(names, "sub", false);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(RefusalCode([&] { client.List(names, "-a missing", false); }), 550);
  EXPECT_TRUE(client.LastListingReply().empty());
}

TEST_F(SFTPClientTest, AServerThatEndedTheSessionIsSeenBetweenRequests) {
  Prepare(true);
  client.Connect();
  EXPECT_FALSE(client.SessionEndedByServer());
  server.Restart(); // ends every session it had
  EXPECT_TRUE(test::PumpUntil([&] { return client.SessionEndedByServer(); }));
  EXPECT_FALSE(client.Connected());
  client.Connect(); // the same details log in again
  EXPECT_EQ(client.RetrieveCurrentDir(), std::filesystem::canonical(server.root()).string());
}

} // namespace
} // namespace qm
