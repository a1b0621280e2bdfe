// Transfers that are cut short: a server stopped in the middle of a download and started
// again, and cancels, against servers slowed down so that the middle lasts.
#include "transferfixture.h"

#include "support/patternfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace qm {
namespace {

using test::KindName;
using test::ServerKind;

namespace fs = std::filesystem;

constexpr std::size_t kBytesPerSecond = 2 << 20;
constexpr std::uint64_t kFileBytes = 6 << 20;

class InterruptedTest : public test::TransferQueueFixture,
                        public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    try {
      server = test::StartServer(GetParam(), test::ServerTLS::None, kBytesPerSecond);
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    server->MakeDir("up");
    test::WritePatternFile(server->root() + "/big.bin", kFileBytes, 7);
    test::WritePatternFile(local.path() + "/big.bin", kFileBytes, 8);
  }

  // Pumps until the transfer has moved a good part of the file, not all of it.
  void WaitForMiddle(int id) {
    ASSERT_TRUE(test::PumpUntil([&] { return BytesReported(id) >= 1 << 20; }));
    ASSERT_EQ(queue.Info(id).State, TTransferState::Running) << queue.Info(id).FailureText;
  }

  std::unique_ptr<test::RealFtpServer> server;
};

TEST_P(InterruptedTest, TransfersResumeAfterTheServerComesBack) {
  for (const TTransferDirection direction :
       {TTransferDirection::Download, TTransferDirection::Upload}) {
    const bool download = direction == TTransferDirection::Download;
    SCOPED_TRACE(download ? "download" : "upload");
    const std::string in = local.path() + "/in";
    fs::create_directory(in);
    const std::size_t traceMark = queue.Trace().size();
    const int id = download ? queue.Download(Login(*server), "/big.bin", in)
                            : queue.Upload(Login(*server), local.path() + "/big.bin", "/up");
    WaitForMiddle(id);
    server->Stop();
    test::PumpFor(std::chrono::milliseconds(300));
    server->Restart();
    const TTransferInfo info = WaitForEnd(id);
    ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
    if (download) {
      EXPECT_TRUE(test::SameBytes(server->root() + "/big.bin", in + "/big.bin"));
      EXPECT_TRUE(PartialsIn(in).empty());
    } else {
      EXPECT_TRUE(test::SameBytes(local.path() + "/big.bin", server->root() + "/up/big.bin"));
      EXPECT_TRUE(PartialsIn(server->root() + "/up").empty());
    }
    // The second attempt asked for the rest only.
    const std::vector<std::string> trace = queue.Trace();
    EXPECT_TRUE(std::any_of(trace.begin() + static_cast<std::ptrdiff_t>(traceMark), trace.end(),
                            [](const std::string &line) {
                              return line.rfind("> REST ", 0) == 0 && line != "> REST 0";
                            }))
        << "no resume";
  }
}

TEST_P(InterruptedTest, CancelLeavesNoPartialFileAndTheNextTransferRuns) {
  struct Case {
    TTransferDirection Direction;
  };
  for (const Case c : {Case{TTransferDirection::Download}, Case{TTransferDirection::Upload}}) {
    const bool download = c.Direction == TTransferDirection::Download;
    SCOPED_TRACE(download ? "download" : "upload");
    const std::string in = local.path() + "/in";
    fs::remove_all(in);
    fs::create_directory(in);
    // The upload replaces a file the server holds, which must stay as it was.
    server->WriteFile("up/big.bin", "earlier");
    const int id = download ? queue.Download(Login(*server), "/big.bin", in)
                            : queue.Upload(Login(*server), local.path() + "/big.bin", "/up", true);
    server->WriteFile("small.txt", "after");
    const int next = queue.Download(Login(*server), "/small.txt", in);
    WaitForMiddle(id);
    EXPECT_EQ(queue.Info(next).State, TTransferState::Waiting);
    queue.Cancel(id);
    EXPECT_EQ(WaitForEnd(id).State, TTransferState::Cancelled);
    EXPECT_EQ(WaitForEnd(next).State, TTransferState::Done);
    if (download) {
      EXPECT_EQ(test::TreeEntries(in), std::vector<std::string>{"small.txt"});
    } else {
      EXPECT_EQ(server->ReadFile("up/big.bin"), "earlier");
      EXPECT_TRUE(PartialsIn(server->root() + "/up").empty());
    }
  }
}

TEST_P(InterruptedTest, APartialIsTakenUpOnlyByTheFileItIsPartOf) {
  // Two files of one name and size; the first leaves a partial when the server goes away.
  server->MakeDir("a");
  server->MakeDir("b");
  test::WritePatternFile(server->root() + "/a/big.bin", kFileBytes, 11);
  test::WritePatternFile(server->root() + "/b/big.bin", kFileBytes, 12);
  fs::create_directories(local.path() + "/x");
  fs::create_directories(local.path() + "/y");
  test::WritePatternFile(local.path() + "/x/big.bin", kFileBytes, 13);
  test::WritePatternFile(local.path() + "/y/big.bin", kFileBytes, 14);
  const std::string in = local.path() + "/in";
  fs::create_directory(in);
  const auto leavePartial = [&](int id) {
    WaitForMiddle(id);
    server->Stop();
    EXPECT_EQ(WaitForEnd(id).State, TTransferState::Failed);
    server->Restart();
  };

  leavePartial(queue.Download(Login(*server), "/a/big.bin", in));
  ASSERT_EQ(PartialsIn(in).size(), 1u);
  TTransferInfo other = WaitForEnd(queue.Download(Login(*server), "/b/big.bin", in));
  ASSERT_EQ(other.State, TTransferState::Done) << other.FailureText;
  EXPECT_TRUE(test::SameBytes(server->root() + "/b/big.bin", in + "/big.bin"));
  // The partial's own file takes it up.
  const std::size_t traceMark = queue.Trace().size();
  TTransferInfo own = WaitForEnd(queue.Download(Login(*server), "/a/big.bin", in, true));
  ASSERT_EQ(own.State, TTransferState::Done) << own.FailureText;
  EXPECT_TRUE(test::SameBytes(server->root() + "/a/big.bin", in + "/big.bin"));
  const std::vector<std::string> trace = queue.Trace();
  EXPECT_TRUE(std::any_of(
      trace.begin() + static_cast<std::ptrdiff_t>(traceMark), trace.end(),
      [](const std::string &line) { return line.rfind("> REST ", 0) == 0 && line != "> REST 0"; }));
  EXPECT_TRUE(PartialsIn(in).empty());

  leavePartial(queue.Upload(Login(*server), local.path() + "/x/big.bin", "/up"));
  other = WaitForEnd(queue.Upload(Login(*server), local.path() + "/y/big.bin", "/up"));
  ASSERT_EQ(other.State, TTransferState::Done) << other.FailureText;
  EXPECT_TRUE(test::SameBytes(local.path() + "/y/big.bin", server->root() + "/up/big.bin"));
  own = WaitForEnd(queue.Upload(Login(*server), local.path() + "/x/big.bin", "/up", true));
  ASSERT_EQ(own.State, TTransferState::Done) << own.FailureText;
  EXPECT_TRUE(test::SameBytes(local.path() + "/x/big.bin", server->root() + "/up/big.bin"));
}

TEST_P(InterruptedTest, TwoTransfersOfOneNameAtOnceNeverMix) {
  server->MakeDir("a");
  server->MakeDir("b");
  test::WritePatternFile(server->root() + "/a/big.bin", kFileBytes, 21);
  test::WritePatternFile(server->root() + "/b/big.bin", kFileBytes, 22);
  fs::create_directories(local.path() + "/x");
  test::WritePatternFile(local.path() + "/x/big.bin", kFileBytes, 23);
  const std::string in = local.path() + "/in";
  fs::create_directory(in);
  TTransferQueue second;
  std::vector<TTransferInfo> secondDone;
  second.OnDone = [&](const TTransferInfo &info) { secondDone.push_back(info); };
  const auto both = [&](int first, const std::function<int()> &startSecond) {
    WaitForMiddle(first);
    startSecond();
    EXPECT_EQ(WaitForEnd(first).State, TTransferState::Done);
    ASSERT_TRUE(test::PumpUntil([&] { return !secondDone.empty(); }, std::chrono::minutes(1)));
    EXPECT_EQ(secondDone.back().State, TTransferState::Done) << secondDone.back().FailureText;
    secondDone.clear();
  };

  both(queue.Download(Login(*server), "/a/big.bin", in, true),
       [&] { return second.Download(Login(*server), "/b/big.bin", in, true); });
  EXPECT_TRUE(test::SameBytes(server->root() + "/a/big.bin", in + "/big.bin") ||
              test::SameBytes(server->root() + "/b/big.bin", in + "/big.bin"));
  EXPECT_TRUE(PartialsIn(in).empty());

  both(queue.Upload(Login(*server), local.path() + "/big.bin", "/up", true),
       [&] { return second.Upload(Login(*server), local.path() + "/x/big.bin", "/up", true); });
  EXPECT_TRUE(test::SameBytes(local.path() + "/big.bin", server->root() + "/up/big.bin") ||
              test::SameBytes(local.path() + "/x/big.bin", server->root() + "/up/big.bin"));
  EXPECT_TRUE(PartialsIn(server->root() + "/up").empty());
}

TEST_P(InterruptedTest, AQueueFreedMidTransferLeavesNoPartialFile) {
  for (const TTransferDirection direction :
       {TTransferDirection::Download, TTransferDirection::Upload}) {
    const bool download = direction == TTransferDirection::Download;
    SCOPED_TRACE(download ? "download" : "upload");
    const std::string in = local.path() + "/in";
    fs::create_directories(in);
    auto own = std::make_unique<TTransferQueue>();
    std::int64_t moved = 0;
    own->OnProgress = [&](const TTransferProgress &progress) { moved = progress.BytesDone; };
    if (download)
      own->Download(Login(*server), "/big.bin", in);
    else
      own->Upload(Login(*server), local.path() + "/big.bin", "/up");
    ASSERT_TRUE(test::PumpUntil([&] { return moved >= 1 << 20; }));
    own.reset();
    if (download) {
      EXPECT_TRUE(PartialsIn(in).empty());
    } else {
      EXPECT_TRUE(test::PumpUntil([&] { return PartialsIn(server->root() + "/up").empty(); },
                                  std::chrono::seconds(5)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, InterruptedTest, test::BothServers(), KindName);

} // namespace
} // namespace qm
