// Faults over SFTP as over FTP (teardown_test.cpp, sessionend_test.cpp): destroying the box
// never waits for the server, whatever the session waits on, and a session the server ended
// logs in again and goes back to where the user was.
#include "fixtures/holdups.h"
#include "support/boxlines.h"
#include "support/sftpbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace qm {
namespace {

using namespace std::chrono_literals;

// Generous, to catch a wait for the server; the FTP teardown benchmark's bound is 200 ms.
constexpr auto kTeardownBound = 5s;

std::chrono::steady_clock::duration TimeToDestroy(std::unique_ptr<TINetDirBx> &box) {
  const auto start = std::chrono::steady_clock::now();
  box.reset();
  return std::chrono::steady_clock::now() - start;
}

TEST(SFTPTeardownTest, APeerThatNeverSpeaksHoldsNoTeardown) {
  test::ScriptedFtpServer silent;
  const auto held = test::ScriptHoldup(silent, test::Holdup::NoGreeting);
  auto box = std::make_unique<TINetDirBx>();
  box->OnReportFTPErrors = [](const std::string &) {};
  box->SetProtocol(TRemoteProtocol::SFTP);
  box->SetHost(silent.host());
  box->SetUser("user");
  box->Update();
  ASSERT_TRUE(test::PumpUntil(held));
  test::PumpFor(100ms); // into the wait for the server's first words
  EXPECT_LT(TimeToDestroy(box), kTeardownBound);
}

class SFTPFaultTest : public test::SFTPBoxFixture, public testing::Test {
protected:
  void SetUp() override {
    server.MakeDir("pub");
    server.MakeDir("pub/deep");
    server.WriteFile("pub/deep/inside.txt");
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
    ASSERT_TRUE(LoggedIn());
    ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/deep/")); }));
    ASSERT_EQ(CurrentPath(), At("/pub/deep"));
  }

  std::vector<std::string> failures;
};

TEST_F(SFTPFaultTest, AServerFrozenMidRequestHoldsNoTeardown) {
  auto own = std::make_unique<TINetDirBx>();
  own->OnReportFTPErrors = [](const std::string &) {};
  own->SetProtocol(TRemoteProtocol::SFTP);
  own->SetSSH(box->GetSSH());
  own->SetHost(box->GetHost());
  own->SetUser(box->GetUser());
  own->SetPassword(box->GetPassword());
  own->FTPThread()->SetTraceEnabled(true);
  own->Update();
  ASSERT_TRUE(test::PumpUntil(
      [&] { return own->FTPThread()->Connected() && own->FTPThread()->PendingCount() == 0; }));
  server.Freeze(true);
  const std::size_t mark = own->FTPThread()->Trace().size();
  own->Update(); // its listing waits for an answer that does not come
  ASSERT_TRUE(test::PumpUntil([&] {
    const std::vector<std::string> trace = own->FTPThread()->Trace();
    return trace.size() > mark && trace.back().starts_with("> OPENDIR ");
  }));
  test::PumpFor(100ms);
  EXPECT_LT(TimeToDestroy(own), kTeardownBound);
  server.Freeze(false);
}

TEST_F(SFTPFaultTest, ARestartedServerIsLoggedInToAgainAndTheUserIsBackWhereTheyWere) {
  server.Restart(); // every session it had ends
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  const Commands ops = Ops(mark);
  ASSERT_FALSE(ops.empty());
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "REALPATH ."), 1) << testing::PrintToString(ops);
  EXPECT_EQ(Commands(ops.end() - 3, ops.end()),
            (Commands{"REALPATH /pub/deep", "STAT /pub/deep", "OPENDIR /pub/deep"}));
  EXPECT_EQ(CurrentPath(), At("/pub/deep"));
  EXPECT_TRUE(box->FTPThread()->Connected());
  EXPECT_EQ(test::Lines(*files), std::vector<std::string>{"inside.txt"});
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(failures.empty());
  // A walk after another restart goes on from there too.
  server.Restart();
  ASSERT_TRUE(Published([&] { box->SetDirectory(At("/pub/")); }));
  EXPECT_EQ(CurrentPath(), At("/pub"));
  EXPECT_TRUE(reports.empty());
}

} // namespace
} // namespace qm
