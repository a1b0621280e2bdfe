// A session the server ends between requests, against real vsftpd: after its idle time-out or a
// restart, the next request logs in again with the same details, goes back to the directory
// the user was in and carries on, with nothing reported.
#include "fixtures/vsftpdserver.h"
#include "support/boxfixture.h"
#include "support/boxlines.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qm {
namespace {

using namespace std::chrono_literals;

// Long enough that no pause of the set-up reaches it, also under the sanitizers.
constexpr int kIdleTimeoutSeconds = 2;

class SessionEndTest : public test::BoxFixture, public testing::Test {
protected:
  explicit SessionEndTest(int idleTimeoutSeconds)
      : server(std::make_unique<test::VsftpdServer>(test::ServerTLS::None, idleTimeoutSeconds)) {}

  void SetUp() override {
    server->MakeDir("pub/deep");
    server->WriteFile("pub/deep/inside.txt");
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
    box->SetHost(server->host());
    box->SetUser(test::kWriteUser);
    box->SetPassword(test::kWritePassword);
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/deep/"); }));
    ASSERT_EQ(CurrentPath(), "/pub/deep");
  }

  // The commands of the next request after the session ended, up to the login's end.
  Commands LoginAgain() const {
    return {"NOOP",         std::string("USER ") + test::kWriteUser,
            "PASS ****",    "FEAT",
            "OPTS UTF8 ON", "TYPE I",
            "CWD /pub/deep"};
  }
  void ExpectBackInPlace(std::size_t mark, const Commands &request) {
    Commands expected = LoginAgain();
    expected.insert(expected.end(), request.begin(), request.end());
    EXPECT_EQ(CommandsSince(mark), expected);
    EXPECT_EQ(CurrentPath(), "/pub/deep");
    EXPECT_TRUE(box->FTPThread()->Connected());
    EXPECT_EQ(test::Lines(*files), std::vector<std::string>{"inside.txt"});
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(failures.empty());
  }

  std::unique_ptr<test::VsftpdServer> server;
  std::vector<std::string> failures;
};

class IdleTimeOutTest : public SessionEndTest {
protected:
  IdleTimeOutTest() : SessionEndTest(kIdleTimeoutSeconds) {}
};

class RestartTest : public SessionEndTest {
protected:
  RestartTest() : SessionEndTest(0) {}
};

TEST_F(IdleTimeOutTest, ARefreshLogsInAgainWhereTheUserWas) {
  // The server's own clock is what this waits for: it ends the session after a second of quiet.
  test::PumpFor(std::chrono::seconds(kIdleTimeoutSeconds) + 1500ms);
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  ExpectBackInPlace(mark, {"LIST"});
}

TEST_F(RestartTest, AWalkLogsInAgainAndGoesOnFromWhereTheUserWas) {
  server->Restart();
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/deep/"); }));
  ExpectBackInPlace(mark, {"PWD", "LIST"});
}

// The server is away for a request: the login it tries fails and is recorded, the request is
// dropped and the tree kept; once the server is back, the next request logs in again and goes
// on from where the user was, where before every request would have failed "Not connected".
TEST_F(RestartTest, ARequestWhileTheServerIsAwayKeepsThePlaceForTheNextOne) {
  server->Stop();
  const std::size_t away = TraceMark();
  box->SetDirectory("/pub/deep/");
  ASSERT_TRUE(test::PumpUntil([&] { return !failures.empty(); }));
  EXPECT_EQ(box->LastFailureDetails().Kind, TFTPFailureKind::ConnectionRefused) << failures[0];
  EXPECT_EQ(CommandsSince(away), Commands{"NOOP"}); // found the session gone, and no more
  EXPECT_EQ(CurrentPath(), "/pub/deep");
  EXPECT_FALSE(box->FTPThread()->Connected());

  server->Restart();
  failures.clear();
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/deep/"); }));
  Commands expected = LoginAgain();
  expected.erase(expected.begin()); // known to be disconnected: nothing to ask first
  expected.insert(expected.end(), {"PWD", "LIST"});
  EXPECT_EQ(CommandsSince(mark), expected);
  EXPECT_EQ(test::Lines(*files), std::vector<std::string>{"inside.txt"});
  EXPECT_TRUE(failures.empty());
}

} // namespace
} // namespace qm
