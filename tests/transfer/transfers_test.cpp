// Downloads and uploads against the real servers: byte-for-byte copies of files and trees both
// ways, existing targets kept, names from the server that would leave the target folder.
#include "transferfixture.h"

#include "support/patternfile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace qm {
namespace {

using test::KindName;
using test::ServerKind;

namespace fs = std::filesystem;

class TransferTest : public test::TransferOnServerTest {
protected:
  TTransferInfo Download(const std::string &remote, bool overwrite = false) {
    return WaitForEnd(queue.Download(Login(*server), remote, local.path(), overwrite));
  }
  TTransferInfo Upload(const std::string &localPath, const std::string &remoteDir,
                       bool overwrite = false) {
    return WaitForEnd(queue.Upload(Login(*server), localPath, remoteDir, overwrite));
  }
};

TEST_P(TransferTest, FilesArriveByteForByteBothWays) {
  const std::vector<test::TransferFileCase> cases = test::TransferFileCases(200ull << 20);
  server->MakeDir(dir + "/up");
  for (const test::TransferFileCase &c : cases) {
    SCOPED_TRACE(c.Name);
    test::WritePatternFile(OnServer(c.Name), c.Size, static_cast<std::uint32_t>(c.Size));
    const std::size_t progressBefore = progressEvents.size();
    const auto start = std::chrono::steady_clock::now();
    const TTransferInfo down = Download(Remote(c.Name));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
    EXPECT_TRUE(test::SameBytes(OnServer(c.Name), Local(c.Name)));
    EXPECT_TRUE(PartialsIn(local.path()).empty());
    EXPECT_TRUE(TraceHas("> RETR " + Remote(c.Name)));
    EXPECT_EQ(BytesReported(down.Id), static_cast<std::int64_t>(c.Size));
    // At most one progress event every 50 ms, whatever the speed, and the last one.
    EXPECT_LE(progressEvents.size() - progressBefore, seconds * 20 + 3);

    const TTransferInfo up = Upload(Local(c.Name), Remote("up"));
    ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
    EXPECT_TRUE(test::SameBytes(Local(c.Name), OnServer("up/" + c.Name)));
    // Prefix of the partial's name; the rest is the file's origin and a random part.
    const std::string partial = Remote("up/." + c.Name + ".");
    EXPECT_TRUE(TraceHasPrefix("> STOR " + partial));
    EXPECT_TRUE(TraceHasPrefix("> RNFR " + partial));
    EXPECT_TRUE(TraceHas("> RNTO " + Remote("up/" + c.Name)));
    EXPECT_TRUE(PartialsIn(OnServer("up")).empty());
    fs::remove(Local(c.Name));
  }
  EXPECT_TRUE(TraceHas("> TYPE I"));
}

TEST_P(TransferTest, TreesArriveWholeBothWays) {
  for (const char *sub : {"tree/a b", "tree/Ünï/deep", "tree/emptydir"})
    server->MakeDir(dir + "/" + sub);
  test::WritePatternFile(OnServer("tree/a b/x y.txt"), 5000, 1);
  test::WritePatternFile(OnServer("tree/Ünï/deep/ü.bin"), 300'000, 2);
  server->WriteFile(dir + "/tree/empty.txt");

  const TTransferInfo down = Download(Remote("tree"));
  ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
  const auto entries = test::TreeEntries(OnServer("tree"));
  ASSERT_EQ(test::TreeEntries(Local("tree")), entries);
  for (const std::string &entry : entries) {
    if (entry.back() != '/') {
      EXPECT_TRUE(test::SameBytes(OnServer("tree/" + entry), Local("tree/" + entry))) << entry;
    }
  }

  server->MakeDir(dir + "/back");
  const TTransferInfo up = Upload(Local("tree"), Remote("back"));
  ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
  ASSERT_EQ(test::TreeEntries(OnServer("back/tree")), entries);
  for (const std::string &entry : entries) {
    if (entry.back() != '/') {
      EXPECT_TRUE(test::SameBytes(Local("tree/" + entry), OnServer("back/tree/" + entry))) << entry;
    }
  }
}

TEST_P(TransferTest, LeftoverPartialsAreNoEntriesOfATree) {
  const std::string leftovers[] = {".x2.bin.qmpart",
                                   ".x2.bin.0123456789abcdef.0123456789abcdef.qmpart"};
  server->MakeDir(dir + "/tree");
  test::WritePatternFile(OnServer("tree/x2.bin"), 3000, 3);
  for (const std::string &name : leftovers)
    server->WriteFile(dir + "/tree/" + name, "leftover");
  const TTransferInfo down = Download(Remote("tree"));
  ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
  EXPECT_EQ(test::TreeEntries(Local("tree")), std::vector<std::string>{"x2.bin"});
  EXPECT_TRUE(test::SameBytes(OnServer("tree/x2.bin"), Local("tree/x2.bin")));

  for (const std::string &name : leftovers)
    std::ofstream(Local("tree/" + name)) << "leftover";
  server->MakeDir(dir + "/back");
  const TTransferInfo up = Upload(Local("tree"), Remote("back"));
  ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
  EXPECT_EQ(test::TreeEntries(OnServer("back/tree")), std::vector<std::string>{"x2.bin"});
}

TEST_P(TransferTest, ExistingTargetsAreKeptUnlessOverwriteIsAsked) {
  struct Case {
    TTransferDirection Direction;
    bool Overwrite;
  };
  const Case cases[] = {{TTransferDirection::Download, false},
                        {TTransferDirection::Download, true},
                        {TTransferDirection::Upload, false},
                        {TTransferDirection::Upload, true}};
  server->MakeDir(dir + "/up");
  for (const Case &c : cases) {
    const bool download = c.Direction == TTransferDirection::Download;
    SCOPED_TRACE(std::string(download ? "download" : "upload") +
                 (c.Overwrite ? ", overwrite" : ""));
    server->WriteFile(dir + "/doc.txt", "new");
    server->WriteFile(dir + "/up/doc.txt", "old");
    std::ofstream(Local("doc.txt")) << (download ? "old" : "new");
    const TTransferInfo info = download ? Download(Remote("doc.txt"), c.Overwrite)
                                        : Upload(Local("doc.txt"), Remote("up"), c.Overwrite);
    const std::string target = download ? Local("doc.txt") : OnServer("up/doc.txt");
    std::ifstream file(target);
    const std::string content((std::istreambuf_iterator<char>(file)), {});
    if (c.Overwrite) {
      EXPECT_EQ(info.State, TTransferState::Done) << info.FailureText;
      EXPECT_EQ(content, "new");
    } else {
      EXPECT_EQ(info.State, TTransferState::Failed);
      EXPECT_NE(info.FailureText.find("exists"), std::string::npos) << info.FailureText;
      EXPECT_EQ(content, "old");
    }
  }
}

// A failed transfer tells its kind beside its text: the server's refusal with its code, or a
// failure of the transfer's own.
TEST_P(TransferTest, AFailedTransferTellsItsKind) {
  server->WriteFile(dir + "/kept.txt", "server");
  std::ofstream(Local("kept.txt")) << "local";
  struct Case {
    const char *what;
    std::string source;
    TFTPFailureKind kind;
    int replyCode;
  };
  const Case cases[] = {
      {"a missing file", Remote("missing.txt"), TFTPFailureKind::ServerRefused, 550},
      {"an existing target", Remote("kept.txt"), TFTPFailureKind::Other, 0},
  };
  for (const Case &c : cases) {
    const TTransferInfo info = Download(c.source);
    EXPECT_EQ(info.State, TTransferState::Failed) << c.what;
    EXPECT_EQ(info.Failure.Kind, c.kind) << c.what << ": " << info.FailureText;
    EXPECT_EQ(info.Failure.Step, TFTPFailureStep::Transfer) << c.what;
    EXPECT_EQ(info.Failure.ReplyCode, c.replyCode) << c.what;
  }
}

TEST_P(TransferTest, ServerNamesNeverWriteOutsideTheTargetFolder) {
  server->MakeDir(dir + "/evil");
  server->WriteFile(dir + "/evil/..\\up.txt", "escape");
  server->WriteFile(dir + "/evil/ok.txt", "fine");

  const TTransferInfo tree = Download(Remote("evil"));
  EXPECT_EQ(tree.State, TTransferState::Failed);
  EXPECT_NE(tree.FailureText.find("..\\up.txt"), std::string::npos) << tree.FailureText;
  EXPECT_NE(tree.FailureText.find("separator"), std::string::npos) << tree.FailureText;
  EXPECT_EQ(test::TreeEntries(local.path()), (std::vector<std::string>{"evil/", "evil/ok.txt"}));

  const TTransferInfo parent = Download(Remote("evil/.."));
  EXPECT_EQ(parent.State, TTransferState::Failed);
  EXPECT_NE(parent.FailureText.find("\"..\""), std::string::npos) << parent.FailureText;
  EXPECT_EQ(test::TreeEntries(local.path()), (std::vector<std::string>{"evil/", "evil/ok.txt"}));
}

TEST_P(TransferTest, ANameWithALineBreakIsRefusedByNameAndTheTreeGoesOn) {
  server->MakeDir(dir + "/crtree");
  server->WriteFile(dir + "/crtree/bad\rname.txt", "bad");
  server->WriteFile(dir + "/crtree/good.txt", "good");
  const TTransferInfo down = Download(Remote("crtree"));
  EXPECT_EQ(down.State, TTransferState::Failed);
  EXPECT_NE(down.FailureText.find("bad\\rname.txt"), std::string::npos) << down.FailureText;
  EXPECT_EQ(test::TreeEntries(Local("crtree")), std::vector<std::string>{"good.txt"});

  std::ofstream(Local("crtree/up\rname.txt")) << "bad";
  server->MakeDir(dir + "/crback");
  const TTransferInfo up = Upload(Local("crtree"), Remote("crback"));
  EXPECT_EQ(up.State, TTransferState::Failed);
  EXPECT_NE(up.FailureText.find("up\\rname.txt"), std::string::npos) << up.FailureText;
  EXPECT_EQ(test::TreeEntries(OnServer("crback/crtree")), std::vector<std::string>{"good.txt"});
}

// A small file system of its own, mounted for the test (the tests run as root for vsftpd).
class SmallDisk {
public:
  explicit SmallDisk(std::size_t bytes) {
    const std::string options = "size=" + std::to_string(bytes);
    mounted = ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted)
      ::umount(dir.path().c_str());
  }
  std::string path() const { return dir.path(); }
  test::TempDir dir{"qm-small-disk"};
  bool mounted = false;
};

TEST_P(TransferTest, AFullDiskEndsATreeWithItsOwnCause) {
  SmallDisk disk(256 * 1024);
  ASSERT_TRUE(disk.mounted) << "tmpfs could not be mounted: " << std::strerror(errno);
  server->MakeDir(dir + "/fulltree");
  for (const char *name : {"a.bin", "b.bin", "c.bin", "d.bin"})
    test::WritePatternFile(OnServer(std::string("fulltree/") + name), 100'000, 4);
  const TTransferInfo down =
      WaitForEnd(queue.Download(Login(*server), Remote("fulltree"), disk.path()));
  EXPECT_EQ(down.State, TTransferState::Failed);
  const std::string cause = std::strerror(ENOSPC);
  const std::size_t first = down.FailureText.find(cause);
  EXPECT_NE(first, std::string::npos) << down.FailureText;
  EXPECT_EQ(down.FailureText.find(cause, first + 1), std::string::npos) << down.FailureText;
  EXPECT_TRUE(PartialsIn(disk.path() + "/fulltree").empty());
  const std::vector<std::string> trace = queue.Trace();
  EXPECT_LE(std::count(trace.begin(), trace.end(), "* disconnected -> connected"), 2);
}

TEST_P(TransferTest, TheServersRootComesIntoAFolderNamedAfterTheHost) {
  std::unique_ptr<test::RealFtpServer> own;
  try {
    own = test::StartServer(GetParam());
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  own->MakeDir("pub");
  own->WriteFile("pub/a.txt", "a");
  own->WriteFile("top.txt", "top");
  const TTransferInfo info = WaitForEnd(queue.Download(Login(*own), "/", local.path()));
  ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
  EXPECT_EQ(test::TreeEntries(Local("127.0.0.1")),
            (std::vector<std::string>{"pub/", "pub/a.txt", "top.txt"}));
}

TEST_P(TransferTest, ALinkedDirectoryIsFollowedOnceAndALinkBackUpIsSkippedAndNamed) {
  server->MakeDir(dir + "/real/sub");
  server->WriteFile(dir + "/real/a.txt", "a");
  server->WriteFile(dir + "/real/sub/b.txt", "b");
  fs::create_directory_symlink("../..", OnServer("real/sub/loop")); // back above the tree
  fs::create_symlink("a.txt", OnServer("real/alias.txt"));          // a file link is a file
  fs::create_directory_symlink("real", OnServer("current"));

  const TTransferInfo down = Download(Remote("current"));
  EXPECT_EQ(down.State, TTransferState::Failed);
  EXPECT_NE(down.FailureText.find(Remote("current/sub/loop") + " is a link"), std::string::npos)
      << down.FailureText;
  EXPECT_EQ(test::TreeEntries(local.path()),
            (std::vector<std::string>{"current/", "current/a.txt", "current/alias.txt",
                                      "current/sub/", "current/sub/b.txt"}));
}

TEST_P(TransferTest, AHostMayFreeTheQueueFromItsOwnEvent) {
  server->WriteFile(dir + "/a.txt", "a");
  server->WriteFile(dir + "/b.txt", "b");
  auto own = std::make_unique<TTransferQueue>();
  bool freed = false;
  own->OnDone = [&](const TTransferInfo &) {
    own.reset();
    freed = true;
  };
  own->Download(Login(*server), Remote("a.txt"), local.path());
  own->Download(Login(*server), Remote("b.txt"), local.path());
  ASSERT_TRUE(test::PumpUntil([&] { return freed; }));
  test::PumpFor(std::chrono::milliseconds(50)); // what the queue left to the event loop runs
  EXPECT_TRUE(fs::exists(Local("a.txt")));
  EXPECT_TRUE(PartialsIn(local.path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferTest, test::BothServers(), KindName);

} // namespace
} // namespace qm
