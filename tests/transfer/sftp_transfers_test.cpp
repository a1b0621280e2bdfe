// The transfer queue over SFTP against OpenSSH's sshd: the scenarios of transfers_test.cpp and
// conflicts_test.cpp (files and trees both ways byte for byte, partial names, existing targets,
// resumes), with the SFTP requests asserted where those assert FTP commands.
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

// Sends transfers through the queue to an SSH server as SFTP requests and compares the files on
// both sides on disk. Each Start builds one request, notes how long the trace is and queues it;
// Download and Upload then wait for its end. SentWithPrefix searches from that mark on, so a check
// sees the lines since the latest Start and nothing older. Tests put files straight into the
// server's root through OnServer and name the same files to the queue through Remote.
class SFTPTransferTest : public test::TransferQueueFixture, public testing::Test {
protected:
  // Upload names this folder as its target, so it has to exist before a test body runs.
  void SetUp() override { server.MakeDir("up"); }

  int Start(TTransferDirection direction, const std::string &source, const std::string &folder,
            bool overwrite = false) {
    TTransferRequest request;
    request.Direction = direction;
    // The password stays empty when the server takes no password logins.
    request.Server = {server.user(), server.host(), "",
                      server.PasswordLogins() ? test::kWritePassword : ""};
    request.Protocol = TRemoteProtocol::SFTP;
    request.SSH = ssh;
    request.Source = source;
    request.TargetFolder = folder;
    request.Overwrite = overwrite;
    // Must come before Add, so that no line the new request causes falls before the mark. With 40
    // lines in the trace the mark is 40, and SentWithPrefix starts at index 40.
    traceStart = queue.Trace().size();
    return queue.Add(request);
  }
  TTransferInfo Download(const std::string &name, bool overwrite = false) {
    return WaitForEnd(Start(TTransferDirection::Download, Remote(name), local.path(), overwrite));
  }
  TTransferInfo Upload(const std::string &name, bool overwrite = false) {
    return WaitForEnd(Start(TTransferDirection::Upload, Local(name), Remote("up"), overwrite));
  }

  // Links in the root's path are resolved here, so Remote gives absolute paths free of them, as
  // the trace and failure texts are expected to show. The root must exist, since canonical throws
  // otherwise.
  std::string Home() const { return fs::canonical(server.root()).string(); }
  std::string Remote(const std::string &name) const { return Home() + "/" + name; }
  std::string OnServer(const std::string &name) const { return server.root() + "/" + name; }
  std::string Local(const std::string &name) const { return local.path() + "/" + name; }
  bool SentWithPrefix(const std::string &prefix) const {
    const std::vector<std::string> trace = queue.Trace();
    // Relies on the trace never getting shorter than the mark; the cast gives the signed type that
    // iterator arithmetic takes.
    return std::any_of(trace.begin() + std::ptrdiff_t(traceStart), trace.end(),
                       [&](const std::string &line) { return line.starts_with(prefix); });
  }

  test::SshServer server;
  test::TempDir home{"qm-sftpqueue"};
  // Built from server and home, so it must stay declared after both: members are initialised in
  // the order of their declaration.
  const TSSHSettings ssh = test::KnownServerSettings(server, home.path());
  std::size_t traceStart = 0;
};

TEST_F(SFTPTransferTest, FilesArriveByteForByteBothWaysThroughPartialNames) {
  // The big file has 20 * 1,048,576 = 20,971,520 bytes.
  const std::vector<test::TransferFileCase> cases = test::TransferFileCases(20ull << 20);
  for (const test::TransferFileCase &c : cases) {
    SCOPED_TRACE(c.Name);
    test::WritePatternFile(OnServer(c.Name), c.Size, static_cast<std::uint32_t>(c.Size));
    const TTransferInfo down = Download(c.Name);
    // Stops the test here, as the upload below takes the downloaded copy as its source.
    ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
    EXPECT_TRUE(test::SameBytes(OnServer(c.Name), Local(c.Name)));
    EXPECT_TRUE(PartialsIn(local.path()).empty());
    EXPECT_TRUE(SentWithPrefix("> OPEN " + Remote(c.Name) + " read"));
    // For empty.bin this wants 0, while BytesReported gives -1 without an event, so even an empty
    // file has to report progress.
    EXPECT_EQ(BytesReported(down.Id), static_cast<std::int64_t>(c.Size));

    // Moves the trace mark, so the OPEN and RENAME checks below cannot be met by lines of the
    // download.
    const TTransferInfo up = Upload(c.Name);
    ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
    EXPECT_TRUE(test::SameBytes(Local(c.Name), OnServer("up/" + c.Name)));
    // Written under a partial name, then renamed to its own.
    const std::string partial = Remote("up/." + c.Name + ".");
    // For one.bin the prefix ends in "up/.one.bin."; what follows the last dot is left open.
    EXPECT_TRUE(SentWithPrefix("> OPEN " + partial));
    EXPECT_TRUE(SentWithPrefix("> RENAME " + partial));
    EXPECT_TRUE(PartialsIn(OnServer("up")).empty());
    fs::remove(Local(c.Name));
  }
}

TEST_F(SFTPTransferTest, TreesArriveWholeBothWays) {
  // The empty directory holds no file to compare, so only the entry lists can show that it
  // arrived.
  for (const char *sub : {"tree/a b", "tree/Ünï/deep", "tree/emptydir"})
    server.MakeDir(sub);
  test::WritePatternFile(OnServer("tree/a b/x y.txt"), 5000, 1);
  test::WritePatternFile(OnServer("tree/Ünï/deep/ü.bin"), 300'000, 2);
  server.WriteFile("tree/empty.txt");

  const TTransferInfo down = Download("tree");
  ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
  const auto entries = test::TreeEntries(OnServer("tree"));
  // The lists must agree before bytes are compared, or the loop would open files that are not
  // there.
  ASSERT_EQ(test::TreeEntries(Local("tree")), entries);
  for (const std::string &entry : entries) {
    // Directories are listed with a trailing slash and have no bytes to compare.
    if (entry.back() != '/') {
      EXPECT_TRUE(test::SameBytes(OnServer("tree/" + entry), Local("tree/" + entry))) << entry;
    }
  }

  // The upload's target is this same path, so the original has to go first or it would be an
  // existing target.
  fs::remove_all(OnServer("tree"));
  const TTransferInfo up = WaitForEnd(Start(TTransferDirection::Upload, Local("tree"), Home()));
  ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
  EXPECT_EQ(test::TreeEntries(OnServer("tree")), test::TreeEntries(Local("tree")));
}

TEST_F(SFTPTransferTest, ALinkedDirectoryIsFollowedOnceAndALinkBackUpIsSkippedAndNamed) {
  server.MakeDir("real/sub");
  server.WriteFile("real/a.txt", "a");
  server.WriteFile("real/sub/b.txt", "b");
  // Seen from real/sub, "../.." is the server's root, which contains the tree being downloaded;
  // following it would never end.
  fs::create_directory_symlink("../..", OnServer("real/sub/loop")); // back above the tree
  fs::create_symlink("a.txt", OnServer("real/alias.txt"));          // a file link is a file
  fs::create_directory_symlink("real", OnServer("current"));

  const TTransferInfo down = Download("current");
  // One skipped link is enough for Failed, although the other entries arrive.
  EXPECT_EQ(down.State, TTransferState::Failed);
  // The link is named by the path that was asked for, through "current", not through "real".
  EXPECT_NE(down.FailureText.find(Remote("current/sub/loop") + " is a link"), std::string::npos)
      << down.FailureText;
  EXPECT_EQ(test::TreeEntries(local.path()),
            (std::vector<std::string>{"current/", "current/a.txt", "current/alias.txt",
                                      "current/sub/", "current/sub/b.txt"}));
}

TEST_F(SFTPTransferTest, ExistingTargetsAreKeptUnlessOverwriteIsAsked) {
  // Three different contents, so that whichever file survives can be told by its text.
  server.WriteFile("same.txt", "server");
  server.WriteFile("up/same.txt", "server copy");
  std::ofstream(Local("same.txt")) << "local";
  EXPECT_EQ(Download("same.txt").State, TTransferState::Failed);
  // The refused download leaves no partial beside the kept file either.
  EXPECT_EQ(test::TreeEntries(local.path()), std::vector<std::string>{"same.txt"});
  EXPECT_EQ(Upload("same.txt").State, TTransferState::Failed);
  EXPECT_EQ(server.ReadFile("up/same.txt"), "server copy");
  // Covers the upload alone, since its Start moved the mark. A partial would not match, as its
  // name has a dot after "up/".
  EXPECT_FALSE(SentWithPrefix("> OPEN " + Remote("up/same.txt")));

  // The local file still says "local" because the download above was refused. The overwriting
  // download comes last, since it replaces this source.
  const TTransferInfo replaced = Upload("same.txt", true);
  EXPECT_EQ(replaced.State, TTransferState::Done) << replaced.FailureText;
  EXPECT_EQ(server.ReadFile("up/same.txt"), "local");
  EXPECT_EQ(Download("same.txt", true).State, TTransferState::Done);
  std::ifstream in(Local("same.txt"));
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "server");
}

TEST_F(SFTPTransferTest, AMissingSourceFailsAsARefusalAndTheNextTransferRuns) {
  const TTransferInfo info = Download("missing.bin");
  EXPECT_EQ(info.State, TTransferState::Failed);
  EXPECT_FALSE(info.FailureText.empty());
  server.WriteFile("there.txt", "x");
  // A failed transfer must not hold up the queue for those after it.
  EXPECT_EQ(Download("there.txt").State, TTransferState::Done);
}

TEST_F(SFTPTransferTest, ACancelledDownloadKeepsItsPartialWhenAskedAndTheNextOneResumesIt) {
  // Large enough that the cancel comes while bytes still move.
  test::WritePatternFile(OnServer("big.bin"), 400ull << 20, 9);
  // Start is used instead of Download, which would return only after the end, too late to cancel.
  const int id = Start(TTransferDirection::Download, Remote("big.bin"), local.path());
  // BytesReported is -1 before the first event and may be 0 after it, so this waits for real data.
  ASSERT_TRUE(test::PumpUntil([&] { return BytesReported(id) > 0; }));
  // The second argument asks for the partial to be kept.
  queue.Cancel(id, true);
  ASSERT_EQ(WaitForEnd(id).State, TTransferState::Cancelled);
  const std::vector<std::string> kept = PartialsIn(local.path());
  ASSERT_EQ(kept.size(), 1u);
  // Read before the next download, which takes up the partial and leaves none behind.
  const auto keptSize = fs::file_size(Local(kept[0]));
  ASSERT_GT(keptSize, 0u);

  const TTransferInfo again = Download("big.bin");
  EXPECT_EQ(again.State, TTransferState::Done) << again.FailureText;
  // The first read has to begin where the partial ended: with 5,000,000 bytes kept, the line
  // starts "> READ from 5000000".
  EXPECT_TRUE(SentWithPrefix("> READ from " + std::to_string(keptSize)));
  EXPECT_TRUE(test::SameBytes(OnServer("big.bin"), Local("big.bin")));
  EXPECT_TRUE(PartialsIn(local.path()).empty());
}

TEST_F(SFTPTransferTest, AResumedUploadWritesOnlyTheRest) {
  constexpr std::uint64_t kSourceSize = 300'000, kKeptSize = 100'000;
  // Without this policy the existing target would make the upload fail, as overwrite is not asked.
  queue.SetConflictPolicy(TConflictChoice::Resume);
  test::WritePatternFile(Local("part.bin"), kSourceSize, 7);
  // Copied and then cut, so the server holds the true first 100,000 bytes of the source and a
  // correct continuation gives an identical file.
  fs::copy_file(Local("part.bin"), OnServer("up/part.bin"));
  fs::resize_file(OnServer("up/part.bin"), kKeptSize);
  // Lets the server's login write to the file even if another account owns it.
  fs::permissions(OnServer("up/part.bin"), fs::perms::others_write, fs::perm_options::add);
  const TTransferInfo info = Upload("part.bin");
  ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
  // Writing starts at offset 100,000, which leaves 200,000 bytes to send.
  EXPECT_TRUE(SentWithPrefix("> WRITE from " + std::to_string(kKeptSize)));
  EXPECT_TRUE(test::SameBytes(Local("part.bin"), OnServer("up/part.bin")));
  EXPECT_TRUE(PartialsIn(OnServer("up")).empty());
}

} // namespace
} // namespace qm
