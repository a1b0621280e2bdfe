// Failures before the first listing, against the scripted server: each reaches the box's
// failure event with a text that says what went wrong, while the error reports keep their
// filter (none of these is a failure the box shows).
#include "fixtures/scriptedserver.h"
#include "support/boxfixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace qm {
namespace {

using namespace std::chrono_literals;
using Session = test::ScriptedFtpServer::Session;

struct FailureCase {
  const char *Name;
  // A plain function pointer, so the lambdas in the table can't capture anything; they get the
  // server as their argument.
  void (*Script)(test::ScriptedFtpServer &server);
  const char *Expected; // a part of the failure's text
};

// The expected texts stop before the port, which differs from run to run, or before wording that
// isn't checked. The flooding cases show that the client stops at a limit instead of reading on.
const FailureCase kCases[] = {
    {"ReplyLineOf10MB",
     [](test::ScriptedFtpServer &server) {
       server.Reply("USER", "331 " + std::string(10 * 1024 * 1024, 'x') + "\r\n");
     },
     "Reply line longer than 8192 bytes (127.0.0.1:"},
    {"EndlessMultiLineReply",
     [](test::ScriptedFtpServer &server) {
       server.On("USER", [](Session &session, const std::string &) {
         session.Send("331-Password please.\r\n");
         session.SendForever("331-And more.\r\n");
       });
     },
     "Reply longer than"},
    {"Bad257",
     [](test::ScriptedFtpServer &server) { server.Reply("PWD", "257 no quotes here\r\n"); },
     "257 no quotes here"},
    {"ClosedAfterUSER",
     [](test::ScriptedFtpServer &server) {
       server.On("USER", [](Session &session, const std::string &) { session.Drop(); });
     },
     "Socket err    10054 Connection closed by the server (127.0.0.1:"},
    {"NeverGreets", [](test::ScriptedFtpServer &server) { server.SetGreeting(""); },
     "Socket err    10060 "},
};

// The base class has made the box before this constructor runs, so it can be set up here. The host
// is left to the tests, since they decide on the script first.
class ConnectionFailureTest : public test::BoxFixture, public testing::TestWithParam<FailureCase> {
protected:
  ConnectionFailureTest() {
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
    // Shortens the wait for a server that stays silent; NeverGreets ends only through this
    // timeout.
    box->FTPThread()->SetReadTimeout(500ms);
    box->SetUser("user");
    box->SetPassword("secret");
  }

  test::ScriptedFtpServer server;
  std::vector<std::string> failures;
};

TEST_P(ConnectionFailureTest, ReachesTheFailureEventWithAReadableText) {
  // The script has to be in place before Update, which starts the connection.
  GetParam().Script(server);
  box->SetHost(server.host());
  ASSERT_TRUE(Published([&] { box->Update(); }));
  // Exactly one event: a failure must not be announced twice. The ASSERT also guards the index 0
  // used below.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(GetParam().Expected), std::string::npos) << failures[0];
  EXPECT_LT(failures[0].size(), 1000u); // a message, not the server's flood
  EXPECT_EQ(box->LastFailure(), failures[0]);
  EXPECT_TRUE(reports.empty());
}

INSTANTIATE_TEST_SUITE_P(Servers, ConnectionFailureTest, testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Runs without a parameter although the fixture has one, so the body must not call GetParam().
TEST_F(ConnectionFailureTest, AHostNameWithANulByteIsRefusedBeforeAnyConnection) {
  box->SetHost(std::string("127.0.0.1\0.example.org", 23));
  ASSERT_TRUE(Published([&] { box->Update(); }));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "The host name holds a carriage return, line feed or NUL byte");
  EXPECT_EQ(server.Connections(), 0);
}

} // namespace
} // namespace qm
