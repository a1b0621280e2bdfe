// The client against the real servers the fixtures start: every operation, and the servers'
// refusals.
#include "ftpclient/ftpclient.h"

#include "clienttest.h"
#include "fixtures/ports.h"
#include "support/realservers.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <thread>

namespace qm {
namespace {

using test::CommandsSent;
using test::NewClient;
using test::TraceHas;

using test::KindName;
using test::ServerKind;

// Puts files on a real server's disk, works on them through the client and compares the result
// with the disk, the replies or the trace. Each TEST_P runs once per kind of server, and where the
// two servers differ the expected value depends on GetParam(). The servers are shared between
// tests, so SetUp gives each test a directory of its own. Remote() spells a path in it as the
// client sends it, and Local() spells the same path for the fixture's direct access to the disk.
// Two plain tests at the end cover IPv6 and the check for who holds a port.
class RealServerTest : public testing::TestWithParam<ServerKind> {
protected:
  void SetUp() override {
    try {
      // If this throws, FAIL() ends SetUp, and GoogleTest then skips the test body, so no test
      // runs with FServer still null.
      FServer = &test::SharedServer(GetParam());
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    // Each test works in a directory of its own below the shared root.
    FDir = test::OwnDirectoryName();
    FServer->MakeDir(FDir);
  }

  std::unique_ptr<TFTPClient> LoggedIn(const std::string &user = test::kWriteUser,
                                       const std::string &password = test::kWritePassword) {
    auto client = NewClient(FServer->host(), user, password);
    client->Connect();
    return client;
  }

  // The test directory's path on the server, with a name below it.
  std::string Remote(const std::string &name = "") const {
    // With FDir "t", Remote() gives "/t" and Remote("a") gives "/t/a". The leading slash makes the
    // path independent of the client's current directory.
    return "/" + FDir + (name.empty() ? "" : "/" + name);
  }
  // No leading slash, since the fixture's file functions take names relative to the shared root:
  // "t/a" for the client's "/t/a".
  std::string Local(const std::string &name) const { return FDir + "/" + name; }

  // Points to the shared server and does not own it; other tests go on using it.
  test::RealFtpServer *FServer = nullptr;
  std::string FDir;
};

TEST_P(RealServerTest, LoginNegotiatesUtf8AndBinaryAndHidesThePassword) {
  auto client = LoggedIn();
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");
  // Both list UTF8; vsftpd accepts the option, pyftpdlib refuses it, which costs nothing.
  EXPECT_TRUE(TraceHas(*client, "> OPTS UTF8 ON"));
  // The flag follows the server's answer, not the request: both servers are sent the option, but
  // only one turns it on.
  EXPECT_EQ(client->Utf8On(), GetParam() == ServerKind::Vsftpd);
  EXPECT_TRUE(TraceHas(*client, "> TYPE I"));
  // The type goes out with the option, before its answer; each is answered in turn, the
  // refused option as well as the accepted one.
  const std::vector<std::string> trace = client->Trace();
  const auto option = std::find(trace.begin(), trace.end(), "> OPTS UTF8 ON");
  // Protects the accesses to option[1] to option[3]. If the command is missing, option equals
  // end() and the distance is 0.
  ASSERT_GE(std::distance(option, trace.end()), 4);
  EXPECT_EQ(option[1], "> TYPE I");
  EXPECT_EQ(option[2], GetParam() == ServerKind::Vsftpd ? "< 200" : "< 501");
  EXPECT_EQ(option[3], "< 200");
  EXPECT_TRUE(TraceHas(*client, "> PASS ****"));
  for (const std::string &line : client->Trace())
    EXPECT_EQ(line.find(test::kWritePassword), std::string::npos) << line;
}

TEST_P(RealServerTest, AnonymousLoginListsTheRoot) {
  auto client = LoggedIn(test::kAnonymousUser, test::kAnonymousPassword);
  std::vector<std::string> lines;
  client->List(lines, "", false);
  // Other tests leave their directories in the same root, so the test looks for its own instead of
  // comparing the whole list.
  EXPECT_NE(std::find(lines.begin(), lines.end(), FDir), lines.end());
}

TEST_P(RealServerTest, AWrongPasswordIsRefusedAndTheNextLoginWorks) {
  auto client = NewClient(FServer->host(), test::kWriteUser, "wrong");
  try {
    client->Connect();
    FAIL() << "logged in with a wrong password";
  } catch (const EFTPReplyError &error) {
    EXPECT_EQ(error.Code(), 530);
    EXPECT_EQ(std::string(error.what()).substr(0, 4), "530 ");
    // The same kind of 5xx reply counts as ServerRefused when a later command gets it; during the
    // login it is reported as LoginRefused.
    EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::LoginRefused);
    EXPECT_EQ(FailureOf(error).ReplyCode, 530);
  }
  EXPECT_FALSE(client->Connected());
  // The new password is used by the next Connect() on the same object, so no new client is needed
  // after a failed login.
  client->SetPassword(test::kWritePassword);
  client->Connect();
  EXPECT_TRUE(client->Connected());
}

TEST_P(RealServerTest, ChangeDirAndChangeDirUpMoveOneCommandEach) {
  FServer->MakeDir(Local("sub/deeper"));
  FServer->MakeDir(Local("say \"hi\""));
  auto client = LoggedIn();
  // The steps build on each other and must keep their order: into "sub" by full path, on to
  // "deeper" by name, up twice to the test directory, then into the quoted name from there.
  const struct {
    std::function<void()> Move;
    std::string Expected;
  } steps[] = {
      {[&] { client->ChangeDir(Remote("sub")); }, Remote("sub")},
      {[&] { client->ChangeDir("deeper"); }, Remote("sub/deeper")},
      {[&] { client->ChangeDirUp(); }, Remote("sub")},
      {[&] { client->ChangeDirUp(); }, Remote()},
      // Both servers double the quotes inside the 257 reply's path.
      {[&] { client->ChangeDir("say \"hi\""); }, Remote("say \"hi\"")},
  };
  for (const auto &step : steps) {
    client->ClearTrace();
    step.Move();
    // One command means that a move does not ask for the new directory by itself. The count has to
    // be taken before RetrieveCurrentDir, which sends a PWD of its own.
    EXPECT_EQ(CommandsSent(*client), 1);
    EXPECT_EQ(client->RetrieveCurrentDir(), step.Expected);
  }
}

TEST_P(RealServerTest, RefusalsCarryTheServersReplyAndKeepTheConnection) {
  // MakeDir needs this file: its name is taken, so the server has to refuse the new directory. The
  // other operations fail because their target is missing.
  FServer->WriteFile(Local("present"), "x");
  auto client = LoggedIn();
  const std::pair<const char *, std::function<void()>> operations[] = {
      {"ChangeDir", [&] { client->ChangeDir(Remote("missing")); }},
      {"RemoveDir", [&] { client->RemoveDir(Remote("missing")); }},
      {"MakeDir", [&] { client->MakeDir(Remote("present")); }},
      {"Delete", [&] { client->Delete(Remote("missing")); }},
      {"Rename", [&] { client->Rename(Remote("missing"), Remote("other")); }},
      {"Size", [&] { client->Size(Remote("missing")); }},
  };
  for (const auto &[name, operation] : operations) {
    try {
      operation();
      ADD_FAILURE() << name << " was not refused";
    } catch (const EFTPReplyError &error) {
      // Only the class of the code is compared, so 550 gives 5; the servers are free to choose
      // different codes within it.
      EXPECT_EQ(error.Code() / 100, 5) << name;
      EXPECT_EQ(std::string(error.what()).substr(0, 3), std::to_string(error.Code())) << name;
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::ServerRefused) << name;
    }
    EXPECT_TRUE(client->Connected()) << name;
  }
  // One good command at the end shows that the replies are still in step after six refusals.
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");
}

TEST_P(RealServerTest, FileAndDirectoryOperationsChangeTheServersDisk) {
  FServer->WriteFile(Local("old"), std::string(1234, 'z'));
  FServer->WriteFile(Local("empty"));
  auto client = LoggedIn();
  // SIZE works here because the login has already set the binary type.
  EXPECT_EQ(client->Size(Remote("old")), 1234);
  EXPECT_EQ(client->Size(Remote("empty")), 0);
  client->Rename(Remote("old"), Remote("new name"));
  EXPECT_FALSE(FServer->Exists(Local("old")));
  // Reading the file from the disk shows that the content moved with the name, and that a blank in
  // the name went through as it is.
  EXPECT_EQ(FServer->ReadFile(Local("new name")), std::string(1234, 'z'));
  client->Delete(Remote("new name"));
  EXPECT_FALSE(FServer->Exists(Local("new name")));
  // From here on the relative name "made" refers to the test's own directory, not to the shared
  // root.
  client->ChangeDir(Remote());
  client->MakeDir("made");
  EXPECT_TRUE(FServer->Exists(Local("made")));
  EXPECT_EQ(client->RetrieveCurrentDir(), Remote()); // made, not entered
  client->RemoveDir("made");
  EXPECT_FALSE(FServer->Exists(Local("made")));
}

TEST_P(RealServerTest, ListGivesOneRawLinePerEntryInTheServersOrder) {
  // The last name is UTF-8 text. Its literal is split because "e" is a hex digit: written in one
  // piece, the escape before it would swallow the letter.
  const std::vector<std::string> names = {"plain.txt", "with  two blanks",
                                          "Gr\xc3\xbc\xc3\x9f"
                                          "e \xc3\xb1.txt"};
  for (const std::string &name : names)
    FServer->WriteFile(Local(name), "data");
  FServer->MakeDir(Local("folder"));
  FServer->WriteFile(Local(".hidden"));
  auto client = LoggedIn();
  client->ChangeDir(Remote());
  client->ClearTrace();
  std::vector<std::string> lines;
  client->List(lines, "", true);
  EXPECT_EQ(CommandsSent(*client), 2); // EPSV, LIST
  EXPECT_TRUE(TraceHas(*client, "> LIST"));
  // vsftpd hides dot-files in LIST; pyftpdlib shows them.
  const bool dotShown = GetParam() == ServerKind::Pyftpd;
  // Three names and the folder make four lines, or five where the dot-file is shown.
  EXPECT_EQ(lines.size(), names.size() + 1 + (dotShown ? 1 : 0));
  std::set<std::string> seen;
  for (const std::string &line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    // A name counts when the line ends with it and a blank stands right before it, so the tail of
    // a longer name does not match. The size check comes first because it keeps that last index
    // inside the line.
    for (const std::string &name : names)
      if (line.size() > name.size() &&
          line.compare(line.size() - name.size(), name.size(), name) == 0 &&
          line[line.size() - name.size() - 1] == ' ')
        seen.insert(name);
    if (line.size() > 7 && line.compare(line.size() - 7, 7, " folder") == 0) {
      // Both servers write Unix-style listings, where the first character of a directory's line is
      // "d".
      EXPECT_EQ(line.front(), 'd') << line;
    }
  }
  EXPECT_EQ(seen.size(), names.size());

  // NLST gives names without the other columns, so whole lines can be compared this time.
  client->List(lines, "", false);
  const std::set<std::string> bare(lines.begin(), lines.end());
  for (const std::string &name : names)
    EXPECT_EQ(bare.count(name), 1u) << name;
  EXPECT_EQ(bare.count("folder"), 1u);
}

TEST_P(RealServerTest, NlstOfAPathNamesTheEntriesAsTheServerDoes) {
  FServer->MakeDir(Local("inner"));
  FServer->WriteFile(Local("inner/one"));
  auto client = LoggedIn();
  std::vector<std::string> lines;
  client->List(lines, Remote("inner"), false);
  // Has to stop the test on failure, since front() on an empty vector is undefined.
  ASSERT_EQ(lines.size(), 1u);
  // vsftpd answers with full paths, pyftpdlib with bare names.
  EXPECT_EQ(lines.front(), GetParam() == ServerKind::Vsftpd ? Remote("inner/one") : "one");
}

TEST_P(RealServerTest, AnEmptyDirectoryListsNothing) {
  auto client = LoggedIn();
  // Filled beforehand to show that List replaces what the caller's vector holds, even when there
  // is nothing to put in.
  std::vector<std::string> lines = {"left over"};
  client->List(lines, Remote(), true);
  EXPECT_TRUE(lines.empty());
}

TEST_P(RealServerTest, TheTransferTypeIsStoredAndAppliedAtOnceWhenLoggedIn) {
  FServer->WriteFile(Local("f"), "12345");
  auto client = NewClient(FServer->host(), test::kWriteUser, test::kWritePassword);
  client->SetTransferType(TFTPTransferType::Ascii);
  // Without a connection the type is only remembered; the TYPE A checked after Connect() shows
  // that the login then uses it in place of binary.
  EXPECT_EQ(CommandsSent(*client), 0);
  client->Connect();
  EXPECT_TRUE(TraceHas(*client, "> TYPE A"));
  client->ClearTrace();
  client->SetTransferType(TFTPTransferType::Binary);
  EXPECT_TRUE(TraceHas(*client, "> TYPE I"));
  EXPECT_EQ(client->Size(Remote("f")), 5);
  if (GetParam() == ServerKind::Pyftpd) {
    // pyftpdlib refuses SIZE in ASCII mode: the reason binary is the default.
    client->SetTransferType(TFTPTransferType::Ascii);
    EXPECT_THROW(client->Size(Remote("f")), EFTPReplyError);
  }
}

TEST_P(RealServerTest, QuitAndDisconnectEndTheSessionAndTheNextLoginWorks) {
  auto client = LoggedIn();
  client->Quit();
  EXPECT_FALSE(client->Connected());
  EXPECT_TRUE(TraceHas(*client, "> QUIT"));
  // After Quit() the client refuses the call; it does not log in again on its own.
  EXPECT_THROW(client->RetrieveCurrentDir(), EFTPError);
  client->Connect();
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");
  client->Disconnect();
  EXPECT_FALSE(client->Connected());
  client->Quit(); // harmless when already closed
  client->Connect();
  EXPECT_TRUE(client->Connected());
}

TEST_P(RealServerTest, NamesThatCouldInjectACommandAreRefusedBeforeSending) {
  FServer->WriteFile(Local("victim"));
  auto client = LoggedIn();
  const std::string victim = Remote("victim");
  // Covers CR LF, each of the two alone, and a NUL byte. The last one needs the explicit length of
  // 7, because a string built from the plain literal would end at the NUL and lose "DELE ".
  const std::string bad[] = {"x\r\nDELE " + victim, "x\nDELE " + victim, "x\rDELE " + victim,
                             std::string("x\0DELE ", 7) + victim};
  std::vector<std::string> lines;
  const std::pair<const char *, std::function<void(const std::string &)>> operations[] = {
      {"ChangeDir", [&](const std::string &name) { client->ChangeDir(name); }},
      {"MakeDir", [&](const std::string &name) { client->MakeDir(name); }},
      {"RemoveDir", [&](const std::string &name) { client->RemoveDir(name); }},
      {"Delete", [&](const std::string &name) { client->Delete(name); }},
      {"Rename from", [&](const std::string &name) { client->Rename(name, "y"); }},
      {"Rename to", [&](const std::string &name) { client->Rename("y", name); }},
      {"Size", [&](const std::string &name) { client->Size(name); }},
      {"List", [&](const std::string &name) { client->List(lines, name, true); }},
  };
  for (const auto &[operation, call] : operations) {
    for (const std::string &name : bad) {
      client->ClearTrace();
      EXPECT_THROW(call(name), EFTPError) << operation;
      // Zero also means nothing went out halfway: List has not sent its EPSV, and Rename has
      // checked its second name before sending the first.
      EXPECT_EQ(CommandsSent(*client), 0) << operation;
    }
  }
  EXPECT_TRUE(client->Connected());
  // The disk has the last word: whatever the trace says, the file named in the injected commands
  // must still be there.
  EXPECT_TRUE(FServer->Exists(Local("victim")));
  EXPECT_EQ(client->RetrieveCurrentDir(), "/");

  // The user name and password are checked in the same way. Connect() refuses them before the
  // first command, so even the clean user name of the second pair is not sent.
  for (const auto &[user, password] : {std::pair<std::string, std::string>{"a\r\nUSER b", "p"},
                                       {test::kWriteUser, "p\r\nDELE " + victim}}) {
    auto other = NewClient(FServer->host(), user, password);
    EXPECT_THROW(other->Connect(), EFTPError);
    EXPECT_EQ(CommandsSent(*other), 0);
    EXPECT_FALSE(other->Connected());
  }
}

TEST_P(RealServerTest, SettingsAndStateCanBeReadFromAnotherThreadWhileTheWorkerRuns) {
  auto client = NewClient(FServer->host(), test::kWriteUser, test::kWritePassword);
  std::atomic<int> reads{0};
  {
    // Leaving the block asks the thread to stop and joins it, so the reader is gone before the
    // client and the counter it refers to are destroyed.
    std::jthread reader([&](std::stop_token stop) {
      while (!stop.stop_requested()) {
        const std::string settings = client->Host() + client->Username() + client->Password();
        // Fails only if all three settings read empty while the client is connected. The reads
        // matter as much as the check, as they run against the setters and the session below.
        EXPECT_FALSE(settings.empty() && client->Connected());
        (void)client->Trace();
        ++reads;
      }
    });
    // On a busy machine the reader may not have run yet after three rounds: go on until it
    // has read while the client works, within a bound.
    const int before = reads.load();
    // Runs three rounds at least. It goes on beyond that only while the reader has not counted a
    // pass, and gives up after 200.
    for (int round = 0; round < 3 || (reads.load() == before && round < 200); ++round) {
      // Setting the same values again makes the worker write these fields while the reader copies
      // them.
      client->SetHost(FServer->host());
      client->SetUsername(test::kWriteUser);
      client->Connect();
      std::vector<std::string> lines;
      client->List(lines, "", false);
      client->Quit();
    }
    EXPECT_GT(reads.load(), before);
  }
}

// Without this line the TEST_P bodies above would not run. KindName makes the server's kind part
// of each test's name.
INSTANTIATE_TEST_SUITE_P(BothServers, RealServerTest, test::BothServers(), KindName);

// Where the machine has an IPv6 loopback, the client reaches a server on it.
TEST(RealServerIPv6, ListsFromAServerOnTheIPv6Loopback) {
  try {
    (void)test::FreePortBlock(1, "::1");
  } catch (const std::exception &) {
    GTEST_SKIP() << "no IPv6 loopback on this machine";
  }
  // A server of its own instead of a shared one, so its root holds just the file written next and
  // the whole listing can be compared.
  test::PyFtpdServer server("::1");
  server.WriteFile("v6.txt");
  auto client = NewClient(server.host(), test::kAnonymousUser, test::kAnonymousPassword);
  client->Connect();
  std::vector<std::string> lines;
  client->List(lines, "", false);
  EXPECT_EQ(lines, std::vector<std::string>{"v6.txt"});
  // A PASV reply has room only for an IPv4 address, so over IPv6 the data connection depends on
  // EPSV.
  EXPECT_TRUE(TraceHas(*client, "> EPSV"));
}

// A server counts as started only on a port it holds itself: one that failed to bind answers
// through whichever other server holds the port.
TEST(RealServerPorts, OnlyTheProcessThatListensOnAPortHoldsIt) {
  const std::uint16_t port = test::FreePortBlock(1);
  // Opened by the test process itself, so getpid() is the one process expected to hold the port.
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
  EXPECT_FALSE(test::ProcessListensOn(::getpid(), port)); // bound, not yet listening
  ASSERT_EQ(::listen(listener, 1), 0);
  // No accept() is needed: the kernel completes connections to a listening socket by itself.
  EXPECT_TRUE(test::PortAnswers("127.0.0.1", port));
  EXPECT_TRUE(test::ProcessListensOn(::getpid(), port));
  // The port answers at this moment, yet the parent process does not hold it. An answer alone
  // therefore does not tell whose port it is.
  EXPECT_FALSE(test::ProcessListensOn(::getppid(), port));
  ::close(listener);
  // Once the socket is closed the process must no longer count as the holder, so the check goes by
  // the current state.
  EXPECT_FALSE(test::ProcessListensOn(::getpid(), port));
}

} // namespace
} // namespace qm
