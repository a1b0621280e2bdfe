// The transfer queue over SFTP against a hostile peer behind sshd (sftp_peer.py breaks one
// reply of a transfer): the transfer fails with a readable text, the file it would have
// replaced stays as it was on both sides, no partial takes the file's name, and the next
// transfer of the same file arrives whole.
#include "transferfixture.h"

#include "fixtures/sshserver.h"
#include "support/patternfile.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qm {
namespace {

namespace fs = std::filesystem;

// Four READ or WRITE requests of the session's piece size, and a little.
constexpr std::uint64_t kFileSize = 4 * 64 * 1024 + 1000;
constexpr char kOldContent[] = "the file as it was";

std::string ContentOf(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class SFTPHostileTransferTest : public test::TransferQueueFixture, public testing::Test {
protected:
  void SetUp() override {
    server.MakeDir("up");
    test::WritePatternFile(OnServer("big.bin"), kFileSize, 3);
    test::WritePatternFile(Local("big.bin"), kFileSize, 4);
  }

  TTransferInfo Transfer(TTransferDirection direction) {
    TTransferRequest request;
    request.Direction = direction;
    request.Server = {server.user(), server.host(), "", ""};
    request.Protocol = TRemoteProtocol::SFTP;
    request.SSH = ssh;
    const bool down = direction == TTransferDirection::Download;
    request.Source = down ? Home() + "/big.bin" : Local("big.bin");
    request.TargetFolder = down ? target.path() : Home() + "/up";
    request.Overwrite = true;
    return WaitForEnd(queue.Add(request));
  }

  std::string Home() const { return fs::canonical(server.root()).string(); }
  std::string OnServer(const std::string &name) const { return server.root() + "/" + name; }
  std::string Local(const std::string &name) const { return local.path() + "/" + name; }

  test::SshServer server{true, test::SshSubsystem::ScriptedPeer};
  test::TempDir home{"qm-sftphostilequeue"};
  test::TempDir target{"qm-sftphostiletarget"};
  const TSSHSettings ssh = test::KnownServerSettings(server, home.path());
};

TEST_F(SFTPHostileTransferTest, ABrokenReplyFailsTheTransferAndLosesNothing) {
  struct Case {
    TTransferDirection direction;
    const char *scenario; // as sftp_peer.py reads it
    // Whether the transfer takes up again after the lost connection, as over FTP, and ends
    // whole; else it fails.
    bool resumes = false;
  };
  const auto down = TTransferDirection::Download, up = TTransferDirection::Upload;
  const Case cases[] = {
      {down, "OPEN wrong-type"},
      {down, "READ truncate 3", true},
      {down, "READ data-longer 1"},
      {down, "READ wrong-id 2"},
      {down, "READ unknown-status 2"},
      {down, "READ length-huge 3"},
      {up, "WRITE wrong-id 2"},
      {up, "WRITE status-short 1"},
      {up, "WRITE truncate 2", true},
      {up, "CLOSE unknown-status 1"},    // the first closes the listing of the folder
      {up, "RENAME unknown-status"},     // the file to replace, aside
      {up, "RENAME unknown-status 1"},   // the partial, to the file's name
      {up, "RENAME unknown-status 1 2"}, // and the file back from aside
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.scenario);
    const bool isDownload = c.direction == down;
    const std::string folder = isDownload ? target.path() : OnServer("up");
    const std::string source = isDownload ? OnServer("big.bin") : Local("big.bin");
    // The file the transfer would replace.
    const std::string replaced = folder + "/big.bin";
    std::ofstream(replaced, std::ios::binary | std::ios::trunc) << kOldContent;

    server.SetPeerScenario(c.scenario);
    const TTransferInfo first = Transfer(c.direction);
    if (c.resumes) {
      ASSERT_EQ(first.State, TTransferState::Done) << first.FailureText;
      EXPECT_TRUE(test::SameBytes(source, replaced));
      EXPECT_TRUE(PartialsIn(folder).empty());
    } else {
      EXPECT_EQ(first.State, TTransferState::Failed);
      EXPECT_FALSE(first.FailureText.empty());
      // The replaced file is as it was, under its name or one the failure names, as is
      // whatever else the transfer left (a whole partial the server would not rename).
      bool oldKept = ContentOf(replaced) == kOldContent;
      for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path() != replaced) {
          EXPECT_NE(first.FailureText.find(entry.path().filename().string()), std::string::npos)
              << entry.path() << ": " << first.FailureText;
          oldKept = oldKept || ContentOf(entry.path()) == kOldContent;
          fs::remove(entry.path());
        }
      }
      EXPECT_TRUE(oldKept) << first.FailureText;
    }

    server.SetPeerScenario("");
    const TTransferInfo again = Transfer(c.direction);
    ASSERT_EQ(again.State, TTransferState::Done) << again.FailureText;
    EXPECT_TRUE(test::SameBytes(source, replaced));
    EXPECT_TRUE(PartialsIn(folder).empty());
  }
}

} // namespace
} // namespace qm
