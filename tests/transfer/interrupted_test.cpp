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
      EXPECT_FALSE(fs::exists(in + "/.big.bin.qmpart"));
    } else {
      EXPECT_TRUE(test::SameBytes(local.path() + "/big.bin", server->root() + "/up/big.bin"));
      EXPECT_FALSE(server->Exists("up/.big.bin.qmpart"));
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
      EXPECT_FALSE(server->Exists("up/.big.bin.qmpart"));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, InterruptedTest, test::BothServers(), KindName);

} // namespace
} // namespace qm
