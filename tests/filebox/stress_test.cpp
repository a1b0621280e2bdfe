// Rereads on the user-interface thread at any time, while the worker lists a real server's
// directory again and again: the lists are only ever swapped in there, so a reread never meets
// one being filled. Run under ThreadSanitizer, this is the proof.
#include "dirbox/netdirbox.h"
#include "filebox/netfilebox.h"
#include "ftpworker/dirthread.h"
#include "platform/application.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"
#include "support/pump.h"
#include "support/realservers.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

class FileBoxStressTest : public test::BoxFixture,
                          public testing::TestWithParam<test::ServerKind> {};

TEST_P(FileBoxStressTest, MaskAndModeChangesWhileTheWorkerRelistsSeeWholeListings) {
  std::unique_ptr<test::RealFtpServer> server;
  try {
    server = test::StartServer(GetParam());
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  constexpr int kFiles = 400;
  for (int i = 0; i < kFiles; ++i)
    server->WriteFile("file" + std::to_string(i) + (i % 2 ? ".txt" : ".bin"), "x");
  server->MakeDir("sub");
  const test::TempDir home("qm-stress");
  test::SetWriteLogin(*box, *server, home.path());
  ASSERT_TRUE(LoggedIn());

  const char *masks[] = {"*.txt", "*.*", "file1*.bin", ""};
  const int target = changes + 40;
  int round = 0;
  const bool relisted = test::PumpUntil([&] {
    if (box->FTPThread()->PendingCount() == 0)
      box->LaunchBuildList();
    files->SetMask(masks[round % 4]);
    files->SetLongFormFiles(round % 3 == 0);
    files->Update();
    // Whatever the moment, the box shows a whole listing of the directory.
    const int all = kFiles + 1;
    // The directory shows whatever the mask.
    const int expected = files->Mask() == "*.txt"        ? kFiles / 2 + 1
                         : files->Mask() == "file1*.bin" ? 55 + 1
                                                         : all;
    EXPECT_EQ(files->Count(), expected) << "mask " << files->Mask() << " round " << round;
    ++round;
    return changes >= target;
  });
  EXPECT_TRUE(relisted);
  EXPECT_GT(round, 40);
}

INSTANTIATE_TEST_SUITE_P(EveryServer, FileBoxStressTest, test::EveryServer(), test::KindName);

} // namespace
} // namespace qm
