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

#include <functional>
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

// Each failure carries what kind it is, what the worker was doing, and the server's reply code
// or the socket error number where there is one.
TEST_F(LastFailureTest, EachFailureTellsItsKindItsStepAndItsNumbers) {
  struct Case {
    const char *what;
    std::function<void()> act;
    TFTPFailureKind kind;
    TFTPFailureStep step;
    int replyCode;
    int socketError;
  };
  const std::string refusingHost = test::HostSetting("127.0.0.1", test::FreePortBlock(1));
  const Case cases[] = {
      {"a delete of a missing file", [&] { box->DeleteFile("missing.txt"); },
       TFTPFailureKind::ServerRefused, TFTPFailureStep::Operation, 550, 0},
      {"a wrong password",
       [&] {
         box->SetPassword("wrong");
         box->Update();
       },
       TFTPFailureKind::LoginRefused, TFTPFailureStep::Connection, 530, 0},
      {"nothing listening",
       [&] {
         box->SetHost(refusingHost);
         box->Update();
       },
       TFTPFailureKind::ConnectionRefused, TFTPFailureStep::Connection, 0, 10061},
      {"a walk into a missing directory", [&] { box->SetDirectory("/missing"); },
       TFTPFailureKind::ServerRefused, TFTPFailureStep::Walk, 550, 0},
  };
  for (const Case &c : cases) {
    box->SetHost(server->host());
    box->SetPassword(test::kWritePassword);
    ASSERT_TRUE(LoggedIn()) << c.what;
    failures.clear();
    reports.clear();
    ASSERT_TRUE(Published(c.act)) << c.what;
    ASSERT_FALSE(failures.empty()) << c.what;
    const TFTPFailure &failure = box->LastFailureDetails();
    EXPECT_EQ(failure.Kind, c.kind) << c.what;
    EXPECT_EQ(failure.Step, c.step) << c.what;
    EXPECT_EQ(failure.ReplyCode, c.replyCode) << c.what;
    EXPECT_EQ(failure.SocketError, c.socketError) << c.what;
  }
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
