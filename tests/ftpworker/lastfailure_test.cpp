// The directory box's last failure: every failure of the worker reaches the host on the
// user-interface thread, also those the box only sends to the debugger output, and nothing the
// box reported before changes.
#include "dirbox/netdirbox.h"
#include "fixtures/ports.h"
#include "ftpworker/dirthread.h"
#include "platform/thread.h"
#include "serverbox.h"
#include "support/boxfixture.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qm {
namespace {

class LastFailureTest : public test::BoxFixture, public testing::Test {
protected:
  void SetUp() override {
    server = test::StartServerForBox(*box, test::ServerKind::Pyftpd);
    ASSERT_TRUE(server);
    server->MakeDir("pub");
    box->OnLastFailure = [this](const std::string &text) {
      EXPECT_TRUE(IsUserInterfaceThread());
      EXPECT_EQ(box->LastFailure(), text);
      failures.push_back(text);
    };
  }

  std::unique_ptr<test::RealFtpServer> server;
  std::vector<std::string> failures;
};

TEST_F(LastFailureTest, ASuccessfulLoginAndWalkHaveNoFailure) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub"); }));
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(box->LastFailure(), "");
}

TEST_F(LastFailureTest, AWrongPasswordIsAFailureThatIsNotReported) {
  box->SetPassword("wrong");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("530")) << failures[0];
}

TEST_F(LastFailureTest, ARefusedWalkIsAFailureThatIsNotReported) {
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/missing"); }));
  EXPECT_TRUE(reports.empty());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_TRUE(failures[0].starts_with("Set Directory Error::550")) << failures[0];
}

TEST_F(LastFailureTest, AReportedErrorIsAlsoTheLastFailure) {
  box->SetHost(test::HostSetting("127.0.0.1", test::FreePortBlock(1)));
  ASSERT_TRUE(Published([&] { box->Update(); }));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(failures, reports);
  EXPECT_EQ(box->LastFailure(), reports[0]);
}

TEST_F(LastFailureTest, AHandlerThatThrowsChangesNothingOfTheRequest) {
  box->OnLastFailure = [](const std::string &) { throw std::runtime_error("host handler"); };
  box->SetPassword("wrong");
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_TRUE(box->LastFailure().starts_with("530"));
  box->SetPassword(test::kWritePassword);
  ASSERT_TRUE(LoggedIn());
  EXPECT_EQ(CurrentPath(), "/");
  EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace qm
