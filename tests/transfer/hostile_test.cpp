// Transfers against the tests' scripted server, for what no real server here does: servers
// that send other bytes than the file's, more than they announced, or refuse what a transfer
// relies on.
#include "transferfixture.h"

#include "fixtures/scriptedserver.h"
#include "transfer/digests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

namespace qm {
namespace {

using test::ScriptedFtpServer;

// A file of seed-dependent bytes.
std::string Pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
  return bytes;
}

std::string ReadAll(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// A scripted server that serves one file: SIZE, REST and RETR answer for it; what RETR sends
// is up to the test (the bytes from the offset on, by default).
class ScriptedFileServer : public ScriptedFtpServer {
public:
  using Sender = std::function<void(Session &session, std::int64_t offset)>;
  ScriptedFileServer(std::string content, std::string features) : FContent(std::move(content)) {
    Reply("FEAT", "211-Features:\r\n" + features + "211 End\r\n");
    Reply("CWD", "550 Not a directory.\r\n");
    Reply("SIZE", "213 " + std::to_string(FContent.size()) + "\r\n");
    On("REST", [this](Session &session, const std::string &argument) {
      FOffset = std::stoll(argument);
      session.Send("350 Restarting.\r\n");
    });
    On("RETR", [this](Session &session, const std::string &) {
      const std::int64_t offset = FOffset.exchange(0);
      session.Send("150 Opening BINARY mode data connection.\r\n");
      if (!session.AcceptData()) {
        session.Send("425 No data connection.\r\n");
        return;
      }
      Sender sender;
      {
        std::lock_guard lock(FSenderLock);
        sender = FSender;
      }
      if (sender) {
        sender(session, offset);
        return;
      }
      session.SendData(FContent.substr(static_cast<std::size_t>(offset)));
      session.CloseData();
      session.Send("226 Transfer complete.\r\n");
    });
  }
  void SetSender(Sender sender) {
    std::lock_guard lock(FSenderLock);
    FSender = std::move(sender);
  }
  const std::string &Content() const { return FContent; }

private:
  std::string FContent;
  std::atomic<std::int64_t> FOffset{0};
  std::mutex FSenderLock;
  Sender FSender;
};

class HostileTransferTest : public test::TransferQueueFixture, public testing::Test {
protected:
  TFTPServerRecord Login(const ScriptedFtpServer &server) const {
    return {"user", server.host(), "", "secret"};
  }
  std::string Local(const std::string &name) const { return local.path() + "/" + name; }
  std::vector<std::string> CommandsOf(const ScriptedFtpServer &server) const {
    return server.Commands();
  }
};

TEST_F(HostileTransferTest, AResumedDownloadIsCheckedWholeAndFetchedAgainWhenItDiffers) {
  const std::string content = Pattern(100'000, 3);
  ScriptedFileServer server(content, " REST STREAM\r\n XSHA256\r\n");
  { std::ofstream(Local("whole.bin"), std::ios::binary) << content; }
  const std::string digest = LocalFileDigest(Local("whole.bin"), "SHA-256");
  std::remove(Local("whole.bin").c_str());
  server.Reply("XSHA256", "250 " + digest + "\r\n");
  // The first attempt breaks off half-way; the rest the server then sends is another file's.
  std::atomic<int> retrievals{0};
  server.SetSender([&](ScriptedFtpServer::Session &session, std::int64_t offset) {
    const int retrieval = ++retrievals;
    if (retrieval == 1) {
      session.SendData(content.substr(0, content.size() / 2));
      session.CloseData();
      session.Drop();
      return;
    }
    const std::string rest = content.substr(static_cast<std::size_t>(offset));
    session.SendData(retrieval == 2 ? std::string(rest.size(), 'Z') : rest);
    session.CloseData();
    session.Send("226 Transfer complete.\r\n");
  });
  const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/f.bin", local.path()));
  ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
  EXPECT_EQ(ReadAll(Local("f.bin")), content);
  EXPECT_TRUE(PartialsIn(local.path()).empty());
  const std::vector<std::string> commands = server.Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "XSHA256 /f.bin"), 1);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "REST 50000"), 1);
  EXPECT_EQ(retrievals.load(), 3);
}

TEST_F(HostileTransferTest, CancelIsHeardInEveryPhase) {
  struct Case {
    const char *Phase;
    const char *Stalls; // the verb the server never answers; nullptr: the greeting
    bool Tree;
  };
  const Case cases[] = {
      {"greeting", nullptr, false},     {"login", "PASS", false},
      {"directory test", "CWD", false}, {"size", "SIZE", false},
      {"tree listing", "NLST", true},   {"data", "RETR", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Phase);
    ScriptedFileServer server(Pattern(1000, 1), "");
    if (c.Tree)
      server.Reply("CWD", "250 Directory changed.\r\n");
    const auto stall = [](ScriptedFtpServer::Session &session, const std::string &) {
      session.Stall();
    };
    if (c.Stalls) {
      server.On(c.Stalls, stall);
      server.On("LIST", c.Tree ? stall : server.HandlerOf("LIST"));
    } else {
      server.SetGreeting("");
    }
    const std::string in = Local(c.Phase);
    std::filesystem::create_directory(in);
    const int id = queue.Download(Login(server), "/f.bin", in);
    ASSERT_TRUE(test::PumpUntil([&] {
      const std::vector<std::string> commands = server.Commands();
      return c.Stalls ? std::any_of(
                            commands.begin(), commands.end(),
                            [&](const std::string &line) { return line.rfind(c.Stalls, 0) == 0; })
                      : server.Connections() > 0;
    })) << queue.Info(id).FailureText;
    test::PumpFor(std::chrono::milliseconds(50));
    queue.Cancel(id);
    // Well before the client's own time-out of 30 s.
    ASSERT_TRUE(test::PumpUntil(
        [&] {
          return std::any_of(doneEvents.begin(), doneEvents.end(),
                             [&](const TTransferInfo &info) { return info.Id == id; });
        },
        std::chrono::seconds(5)));
    EXPECT_EQ(queue.Info(id).State, TTransferState::Cancelled) << queue.Info(id).FailureText;
    EXPECT_TRUE(PartialsIn(in).empty());
  }
}

} // namespace
} // namespace qm
