// The directory box walks and lists while its transfer queue moves a large file.
#include "support/patternfile.h"
#include "support/serverboxes.h"
#include "transfer/transferqueue.h"

#include "fixtures/tempdir.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::KindName;

class BrowsingBesideTransferTest : public test::FileBoxOnServer {};

// Paced so that the download lasts about three seconds however busy the machine is: the
// browsing has to finish inside it.
constexpr std::size_t kBytesPerSecond = 64 << 20;

TEST_P(BrowsingBesideTransferTest, WalkAndListingGoOnDuringA200MBDownload) {
  StartWith({"a", "a/b"}, {"a/b/one.txt", "a/b/two.txt"}, kBytesPerSecond);
  test::WritePatternFile(server->root() + "/big.bin", 200ull << 20, 3);
  test::TempDir local("qm-browse-transfer");
  bool done = false;
  box->Transfers().OnDone = [&](const TTransferInfo &) { done = true; };
  const int id = box->Download("/big.bin", local.path());
  ASSERT_TRUE(test::PumpUntil([&] { return box->Transfers().Info(id).Progress.BytesDone > 0; }));

  box->SetDirectory("/a/b/");
  ASSERT_TRUE(test::PumpUntil([&] { return CurrentPath() == "/a/b" && files->Count() == 2; }))
      << CurrentPath();
  ASSERT_TRUE(Published([&] { box->LaunchBuildList(); }));
  EXPECT_EQ(files->Count(), 2);
  // Both came back while the transfer was still moving.
  EXPECT_FALSE(done);

  ASSERT_TRUE(test::PumpUntil([&] { return done; }, std::chrono::minutes(3)));
  EXPECT_EQ(box->Transfers().Info(id).State, TTransferState::Done);
  EXPECT_TRUE(test::SameBytes(server->root() + "/big.bin", local.path() + "/big.bin"));
}

INSTANTIATE_TEST_SUITE_P(Servers, BrowsingBesideTransferTest, test::BothServers(), KindName);

} // namespace
} // namespace qm
