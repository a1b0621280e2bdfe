// Faults no real server here can show, against the tests' scripted server: refused and silent
// ports, stalls, dropped connections and hostile replies. Each must end in a clean error with
// the client's state still sound.
#include "ftpclient/ftpclient.h"

#include "clienttest.h"
#include "fixtures/ports.h"
#include "fixtures/scriptedserver.h"
#include "window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace qm {
namespace {

using namespace std::chrono_literals;
using test::CommandsSent;
using test::NewClient;
using test::TraceHas;
using Session = test::ScriptedFtpServer::Session;

constexpr char kNormalGreeting[] = "220 Ready.\r\n";

class ScriptedServerTest : public testing::Test {
protected:
  std::unique_ptr<TFTPClient> Client() {
    auto client = NewClient(FServer.host(), "user", "secret");
    client->SetConnectTimeout(5s);
    client->SetReadTimeout(500ms);
    return client;
  }
  std::unique_ptr<TFTPClient> LoggedIn() {
    auto client = Client();
    client->Connect();
    return client;
  }
  // The server's LIST sends the bytes after its preliminary reply, then runs the rest.
  void ListThen(const std::string &data, std::function<void(Session &)> rest) {
    FServer.On("LIST", [data, rest](Session &session, const std::string &) {
      session.Send("150 Here it comes.\r\n");
      if (!session.AcceptData())
        return;
      session.SendData(data);
      rest(session);
    });
  }

  test::ScriptedFtpServer FServer;
};

TEST(ClosedPort, IsRefusedWith10061InTheWindow) {
  const std::uint16_t port = test::FreePortBlock(1);
  auto client = NewClient("127.0.0.1:" + std::to_string(port), "user", "secret");
  try {
    client->Connect();
    FAIL() << "connected to a closed port";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), 10061);
    EXPECT_EQ(std::string(error.what()),
              "Socket err    10061 Connection refused (127.0.0.1:" + std::to_string(port) + ")");
    EXPECT_EQ(test::SocketErrorWindow(error.what()), "   10061");
    EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::ConnectionRefused);
  }
  EXPECT_FALSE(client->Connected());
}

// The kind a host reads comes from the failure itself, whatever its message says.
TEST(FailureKinds, ComeFromWhatFailedNotFromTheText) {
  const struct {
    const char *Case;
    std::function<void()> Fail;
    TFTPFailureKind Kind;
  } cases[] = {
      {"unknown host", [] { NewClient("no-such-host.invalid", "u", "p")->Connect(); },
       TFTPFailureKind::HostNotFound},
      {"timed out", [] { throw SocketTimedOut("h:1"); }, TFTPFailureKind::TimedOut},
      {"reset", [] { throw SocketErrorFromErrno(ECONNRESET, "h:1"); },
       TFTPFailureKind::ConnectionLost},
      {"unreachable", [] { throw SocketErrorFromErrno(EHOSTUNREACH, "h:1"); },
       TFTPFailureKind::Unreachable},
      {"interrupted", [] { throw EFTPSocketError(wsa::kInterrupted, "stopped", "h:1"); },
       TFTPFailureKind::Interrupted},
      {"broken reply", [] { throw EFTPProtocolError("530 Login incorrect"); },
       TFTPFailureKind::ProtocolError},
      {"plain error", [] { throw EFTPError("Socket err    10061 Connection refused"); },
       TFTPFailureKind::Other},
  };
  for (const auto &failing : cases) {
    try {
      failing.Fail();
      ADD_FAILURE() << failing.Case << ": no failure";
    } catch (const EFTPError &error) {
      EXPECT_EQ(FailureOf(error).Kind, failing.Kind) << failing.Case << ": " << error.what();
    }
  }
}

TEST_F(ScriptedServerTest, AServerThatNeverAnswersTimesOutAndTheNextLoginWorks) {
  FServer.SetGreeting("");
  auto client = Client();
  try {
    client->Connect();
    FAIL() << "connected to a silent server";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), wsa::kTimedOut);
    EXPECT_EQ(test::SocketErrorWindow(error.what()), "   10060");
  }
  EXPECT_FALSE(client->Connected());
  FServer.SetGreeting(kNormalGreeting);
  client->Connect();
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");
}

TEST_F(ScriptedServerTest, AStalledReplyTimesOutDisconnectsAndTheNextLoginWorks) {
  FServer.On("PWD", [](Session &session, const std::string &) { session.Stall(); });
  auto client = LoggedIn();
  try {
    client->RetrieveCurrentDir();
    FAIL() << "a stalled reply was read";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), wsa::kTimedOut);
  }
  EXPECT_FALSE(client->Connected());
  FServer.Reply("PWD", "257 \"/back\"\r\n");
  client->Connect();
  EXPECT_EQ(client->RetrieveCurrentDir(), "/back");
}

TEST_F(ScriptedServerTest, HostileRepliesAreCleanErrorsThatCloseTheConnection) {
  const struct {
    const char *Name;
    test::ScriptedFtpServer::Handler Handler;
  } cases[] = {
      {"over-long line",
       [](Session &session, const std::string &) {
         session.Send("257 \"" + std::string(100'000, 'x') + "\"\r\n");
       }},
      {"line without end",
       [](Session &session, const std::string &) { session.SendForever(std::string(4096, 'y')); }},
      {"endless multi-line reply",
       [](Session &session, const std::string &) {
         session.Send("257-start\r\n");
         session.SendForever("257-and more\r\n");
       }},
      {"endless preliminary replies",
       [](Session &session, const std::string &) { session.SendForever("120 Wait.\r\n"); }},
      {"malformed reply", [](Session &session, const std::string &) { session.Send("hello\r\n"); }},
      {"closed inside a reply",
       [](Session &session, const std::string &) {
         session.Send("257-start\r\n");
         session.Drop();
       }},
  };
  for (const auto &test : cases) {
    FServer.On("PWD", test.Handler);
    auto client = LoggedIn();
    EXPECT_THROW(client->RetrieveCurrentDir(), EFTPError) << test.Name;
    EXPECT_FALSE(client->Connected()) << test.Name;
    FServer.Reply("PWD", "257 \"/\"\r\n");
    client->Connect();
    EXPECT_EQ(client->RetrieveCurrentDir(), "/") << test.Name;
  }
}

// A server that accepts AUTH TLS and then does not speak TLS gets no login: a reply slipped in
// before the handshake would pass for a secured one.
TEST_F(ScriptedServerTest, AServerThatAcceptsTLSButBreaksItGetsNoLogin) {
  const std::pair<const char *, test::ScriptedFtpServer::Handler> cases[] = {
      {"plain reply behind the acceptance",
       [](Session &session, const std::string &) { session.Send("234 Go.\r\n230 In.\r\n"); }},
      {"no TLS after the acceptance",
       [](Session &session, const std::string &) {
         session.Send("234 Go.\r\n");
         session.Send("220 This is no TLS record at all.\r\n");
       }},
      {"silence after the acceptance",
       [](Session &session, const std::string &) {
         session.Send("234 Go.\r\n");
         session.Stall();
       }},
      {"closed after the acceptance",
       [](Session &session, const std::string &) {
         session.Send("234 Go.\r\n");
         session.Drop();
       }},
  };
  TFTPTLSSettings tls;
  tls.Mode = TFTPTLSMode::WhenAvailable;
  for (const auto &[name, handler] : cases) {
    FServer.On("AUTH", handler);
    auto client = Client();
    client->SetTLS(tls);
    EXPECT_THROW(client->Connect(), EFTPError) << name;
    EXPECT_FALSE(client->Connected()) << name;
    EXPECT_EQ(CommandsSent(*client), 1) << name; // AUTH TLS, and no USER
  }
}

TEST_F(ScriptedServerTest, AnUnreadableDirectoryReplyIsAnErrorOnASoundConnection) {
  FServer.Reply("PWD", "257 /no/quotes\r\n");
  auto client = LoggedIn();
  EXPECT_THROW(client->RetrieveCurrentDir(), EFTPError);
  EXPECT_TRUE(client->Connected());
  client->Noop();
}

TEST_F(ScriptedServerTest, APasvReplyNamingAnotherHostIsNotFollowed) {
  FServer.Reply("EPSV", "502 EPSV not implemented.\r\n");
  FServer.SetPasvAddress("10,9,8,7");
  FServer.SetListing("a\r\nb\r\n");
  auto client = LoggedIn();
  std::vector<std::string> lines;
  client->List(lines, "", true);
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(FServer.DataConnections(), 1);
  EXPECT_TRUE(client->EpsvRefused());
  EXPECT_TRUE(TraceHas(*client, "* PASV named 10.9.8.7; connecting to the control peer instead"));

  // Learned: the next listing goes straight to PASV.
  client->ClearTrace();
  client->List(lines, "", true);
  EXPECT_EQ(CommandsSent(*client), 2);
  EXPECT_FALSE(TraceHas(*client, "> EPSV"));

  // Forgotten with the connection: a new login tries EPSV again.
  client->Quit();
  EXPECT_FALSE(client->EpsvRefused());
  client->Connect();
  client->ClearTrace();
  client->List(lines, "", true);
  EXPECT_TRUE(TraceHas(*client, "> EPSV"));
  EXPECT_TRUE(TraceHas(*client, "> PASV"));
}

TEST_F(ScriptedServerTest, ListingLinesKeepEveryByteButTheLineEnds) {
  const std::string listing = "one\r\ntwo\nthree \r\n\r\n  four\tx\r\n\xff\xfe\r\nlast";
  FServer.SetListing(listing);
  auto client = LoggedIn();
  std::vector<std::string> lines;
  client->List(lines, "-p /dir", false);
  EXPECT_EQ(client->LastTransferBytes(), listing.size());
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "three ", "", "  four\tx", "\xff\xfe",
                                             "last"}));
  EXPECT_EQ(FServer.Commands().back(), "NLST -p /dir");
}

TEST_F(ScriptedServerTest, AResetDataConnectionReportsTheServersAbortAndKeepsTheSession) {
  ListThen("a\r\nb\r\npart", [](Session &session) {
    session.CloseData(/*reset=*/true);
    session.Send("426 Connection closed; transfer aborted.\r\n");
  });
  auto client = LoggedIn();
  std::vector<std::string> lines;
  try {
    client->List(lines, "", true);
    FAIL() << "a broken listing succeeded";
  } catch (const EFTPReplyError &error) {
    EXPECT_EQ(error.Code(), 426);
    EXPECT_STREQ(error.what(), "426 Connection closed; transfer aborted.");
  }
  EXPECT_TRUE(client->Connected());
  client->Noop();
}

TEST_F(ScriptedServerTest, AControlConnectionDroppedMidListingDisconnects) {
  ListThen("a\r\nb\r\n", [](Session &session) { session.Drop(); });
  auto client = LoggedIn();
  std::vector<std::string> lines;
  try {
    client->List(lines, "", true);
    FAIL() << "a dropped listing succeeded";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), wsa::kConnectionReset);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"})); // what arrived is kept
  EXPECT_FALSE(client->Connected());
  client->Connect();
  client->Noop();
}

TEST_F(ScriptedServerTest, AStalledDataConnectionTimesOutAndDisconnects) {
  ListThen("a\r\n", [](Session &session) { session.Stall(); });
  auto client = LoggedIn();
  std::vector<std::string> lines;
  try {
    client->List(lines, "", true);
    FAIL() << "a stalled listing ended";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(error.ErrorNumber(), wsa::kTimedOut);
  }
  EXPECT_FALSE(client->Connected());
}

TEST_F(ScriptedServerTest, AnOverLongListingLineFailsTheListingOnly) {
  FServer.SetListing("ok\r\n" + std::string(100'000, 'x') + "\r\n");
  auto client = LoggedIn();
  std::vector<std::string> lines;
  EXPECT_THROW(client->List(lines, "", true), EFTPError);
  EXPECT_EQ(lines, std::vector<std::string>{"ok"});
  EXPECT_TRUE(client->Connected());
  client->Noop();
}

// The worker stops taking lines (a listing too big for memory): the transfer ends, and the
// connection still reads the server's final reply.
TEST_F(ScriptedServerTest, ASinkThatStopsTheListingKeepsTheSession) {
  FServer.SetListing("a\r\nb\r\nc\r\n");
  auto client = LoggedIn();
  std::vector<std::string> taken;
  const auto sink = [&taken](std::string_view line) {
    if (line == "b")
      throw std::length_error("enough");
    taken.emplace_back(line);
  };
  EXPECT_THROW(client->List(sink, "", true), std::length_error);
  EXPECT_EQ(taken, std::vector<std::string>{"a"});
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");
}

// A string per line costs far more than a line of one letter: the listing fails before it takes
// more than five times its size, and the session goes on.
TEST_F(ScriptedServerTest, AListingOfTinyLinesFailsBeforeItTakesFiveTimesItsSize) {
  std::string tiny;
  for (int i = 0; i < 1'000'000; ++i)
    tiny += "a\n";
  FServer.SetListing(tiny);
  auto client = LoggedIn();
  std::vector<std::string> lines;
  try {
    client->List(lines, "", false);
    FAIL() << "a listing of tiny lines was taken whole";
  } catch (const EFTPError &error) {
    EXPECT_TRUE(std::string(error.what())
                    .starts_with("The listing's lines would take more than 5 "
                                 "times its"))
        << error.what();
  }
  EXPECT_LT(lines.size(), 1'000'000u);
  EXPECT_TRUE(client->Connected());
  client->Noop();
}

TEST_F(ScriptedServerTest, AServiceClosingReplyDisconnects) {
  FServer.Reply("CWD", "421 Timeout, closing.\r\n");
  auto client = LoggedIn();
  try {
    client->ChangeDir("/x");
    FAIL() << "421 accepted";
  } catch (const EFTPReplyError &error) {
    EXPECT_EQ(error.Code(), 421);
  }
  EXPECT_FALSE(client->Connected());
}

TEST_F(ScriptedServerTest, TheGreetingAndTheLoginFollowTheServersReplies) {
  const struct {
    const char *Greeting;
    const char *UserReply;
    const char *Features;
    bool Connects;
    bool SendsPass;
    bool Utf8;
  } cases[] = {
      {"220-Welcome\r\n220 Ready.\r\n", "331 Password.\r\n", "211-F\r\n UTF8\r\n211 End\r\n", true,
       true, true},
      {"120 In a moment.\r\n220 Ready.\r\n", "230 No password needed.\r\n", "502 No FEAT.\r\n",
       true, false, false},
      {"421 Too many users.\r\n", "331 Password.\r\n", "502 No.\r\n", false, false, false},
      {kNormalGreeting, "530 Not you.\r\n", "502 No.\r\n", false, false, false},
  };
  for (const auto &test : cases) {
    FServer.SetGreeting(test.Greeting);
    FServer.Reply("USER", test.UserReply);
    FServer.Reply("FEAT", test.Features);
    auto client = Client();
    if (test.Connects)
      EXPECT_NO_THROW(client->Connect()) << test.Greeting;
    else
      EXPECT_THROW(client->Connect(), EFTPReplyError) << test.Greeting;
    EXPECT_EQ(client->Connected(), test.Connects) << test.Greeting;
    EXPECT_EQ(TraceHas(*client, "> PASS ****"), test.SendsPass) << test.Greeting;
    EXPECT_EQ(TraceHas(*client, "> OPTS UTF8 ON"), test.Utf8) << test.Greeting;
    EXPECT_EQ(client->Utf8On(), test.Utf8) << test.Greeting;
    client->Disconnect();
    EXPECT_FALSE(client->Utf8On());
  }
}

TEST_F(ScriptedServerTest, ARefusalAmongTheLoginsLastCommandsIsHandledAsEachAlone) {
  // OPTS UTF8 ON, TYPE I and the PWD asked ahead go out together; each reply counts as it
  // would alone, and the PWD's reaches the RetrieveCurrentDir that follows.
  const struct {
    const char *OptionReply;
    const char *TypeReply;
    const char *DirReply;
    int ConnectRefusedWith; // 0: logged in
    int DirRefusedWith;     // 0: the directory is "/home"
    bool Utf8;
  } cases[] = {
      {"501 Not understood.\r\n", "200 Binary.\r\n", "257 \"/home\"\r\n", 0, 0, false},
      {"200 Always.\r\n", "200 Binary.\r\n", "550 Nowhere.\r\n", 0, 550, true},
      {"200 Always.\r\n", "504 No binary here.\r\n", "257 \"/home\"\r\n", 504, 0, true},
      {"421 Going down.\r\n", "200 Binary.\r\n", "257 \"/home\"\r\n", 421, 0, false},
      {"200 Always.\r\n", "200 Binary.\r\n", "421 Going down.\r\n", 421, 0, true},
  };
  FServer.Reply("FEAT", "211-Features:\r\n UTF8\r\n EPSV\r\n211 End\r\n");
  for (const auto &test : cases) {
    FServer.Reply("OPTS", test.OptionReply);
    FServer.Reply("TYPE", test.TypeReply);
    FServer.Reply("PWD", test.DirReply);
    const std::string name = std::string(test.OptionReply) + test.TypeReply + test.DirReply;
    // The server may still be taking in what the last case's closed session had sent ahead
    // of its refusal, so this session's commands are counted from its own USER.
    const std::size_t earlier = FServer.Commands().size();
    const auto sessionStart = [&] {
      const std::vector<std::string> commands = FServer.Commands();
      const auto user =
          std::find(commands.begin() + std::ptrdiff_t(earlier), commands.end(), "USER user");
      return std::size_t(user - commands.begin());
    };
    auto client = Client();
    try {
      client->ConnectAndAskCurrentDir();
      const std::size_t before = sessionStart();
      EXPECT_EQ(test.ConnectRefusedWith, 0) << name;
      EXPECT_EQ(client->Utf8On(), test.Utf8) << name;
      try {
        EXPECT_EQ(client->RetrieveCurrentDir(), "/home") << name;
        EXPECT_EQ(test.DirRefusedWith, 0) << name;
      } catch (const EFTPReplyError &error) {
        EXPECT_EQ(error.Code(), test.DirRefusedWith) << name;
      }
      EXPECT_EQ(FServer.Commands().size(), before + 6) << name; // no second PWD
      try {
        client->RetrieveCurrentDir(); // the answer ahead is taken: the server is asked
      } catch (const EFTPReplyError &) {
      }
      EXPECT_EQ(FServer.Commands().back(), "PWD") << name;
      EXPECT_EQ(FServer.Commands().size(), before + 7) << name;
    } catch (const EFTPReplyError &error) {
      EXPECT_EQ(error.Code(), test.ConnectRefusedWith) << name;
    } catch (const EFTPError &error) {
      ADD_FAILURE() << name << error.what();
    }
    EXPECT_EQ(client->Connected(), test.ConnectRefusedWith == 0) << name;
    const std::size_t before = sessionStart();
    const std::vector<std::string> commands = FServer.Commands();
    ASSERT_GE(commands.size(), before + 4);
    EXPECT_EQ(std::vector<std::string>(commands.begin() + std::ptrdiff_t(before),
                                       commands.begin() + std::ptrdiff_t(before) + 4),
              (std::vector<std::string>{"USER user", "PASS secret", "FEAT", "OPTS UTF8 ON"}));
    const std::vector<std::string> trace = client->Trace();
    const auto option = std::find(trace.begin(), trace.end(), "> OPTS UTF8 ON");
    ASSERT_GE(std::distance(option, trace.end()), 3) << name;
    EXPECT_EQ(std::vector<std::string>(option, option + 3),
              (std::vector<std::string>{"> OPTS UTF8 ON", "> TYPE I", "> PWD"}))
        << name;
    client->Disconnect();
  }
}

TEST_F(ScriptedServerTest, CallsOutOfTurnAreRefusedWithoutTraffic) {
  auto client = Client();
  std::vector<std::string> lines;
  EXPECT_THROW(client->RetrieveCurrentDir(), EFTPError);
  EXPECT_THROW(client->List(lines, "", true), EFTPError);
  EXPECT_EQ(FServer.Connections(), 0);
  client->Connect();
  EXPECT_THROW(client->Connect(), EFTPError);
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(FServer.Connections(), 1);
}

TEST_F(ScriptedServerTest, ThePasswordGoesOnTheWireButNeverIntoTheTrace) {
  auto client = LoggedIn();
  const std::vector<std::string> commands = FServer.Commands();
  EXPECT_NE(std::find(commands.begin(), commands.end(), "PASS secret"), commands.end());
  EXPECT_TRUE(TraceHas(*client, "> PASS ****"));
  for (const std::string &line : client->Trace())
    EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

} // namespace
} // namespace qm
