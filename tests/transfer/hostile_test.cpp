// Transfers against the tests' scripted server, for what no real server here does: servers
// that send other bytes than the file's, more than they announced, or refuse what a transfer
// relies on.
#include "transferfixture.h"

#include "fixtures/scriptedserver.h"
#include "support/patternfile.h"
#include "transfer/digests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <mutex>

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

// A scripted server that keeps what is uploaded in memory: STOR, SIZE, RNFR/RNTO, DELE and
// the name list answer for those files. storeBreaks: the first STOR breaks off after that many
// bytes, with the control connection (0: never).
class ScriptedStoreServer : public ScriptedFtpServer {
public:
  explicit ScriptedStoreServer(std::string features, std::size_t storeBreaks = 0) {
    Reply("FEAT", "211-Features:\r\n" + features + "211 End\r\n");
    Reply("CWD", "550 Not a directory.\r\n");
    Reply("MKD", "550 Exists.\r\n");
    On("SIZE", [this](Session &session, const std::string &name) {
      std::lock_guard lock(FLock);
      const auto file = FFiles.find(name);
      session.Send(file == FFiles.end() ? "550 No such file.\r\n"
                                        : "213 " + std::to_string(file->second.size()) + "\r\n");
    });
    On("REST", [this](Session &session, const std::string &argument) {
      FOffset = std::stoull(argument);
      session.Send("350 Restarting.\r\n");
    });
    On("STOR", [this, storeBreaks](Session &session, const std::string &name) {
      session.Send("150 Ok to send data.\r\n");
      if (!session.AcceptData()) {
        session.Send("425 No data connection.\r\n");
        return;
      }
      const bool breaks = storeBreaks > 0 && FStores++ == 0;
      const std::string bytes = session.ReceiveData(breaks ? storeBreaks : std::string::npos);
      {
        std::lock_guard lock(FLock);
        std::string &file = FFiles[name];
        file = file.substr(0, FOffset.exchange(0)) + bytes;
      }
      if (breaks) {
        session.Drop();
        return;
      }
      session.CloseData();
      session.Send("226 Transfer complete.\r\n");
    });
    On("RNFR", [this](Session &session, const std::string &name) {
      std::lock_guard lock(FLock);
      FRenaming = FFiles.count(name) ? name : "";
      session.Send(FRenaming.empty() ? "550 No such file.\r\n" : "350 Ready.\r\n");
    });
    On("RNTO", [this](Session &session, const std::string &name) {
      std::lock_guard lock(FLock);
      FFiles[name] = FFiles[FRenaming];
      FFiles.erase(FRenaming);
      session.Send("250 Renamed.\r\n");
    });
    On("DELE", [this](Session &session, const std::string &name) {
      std::lock_guard lock(FLock);
      FFiles.erase(name);
      session.Send("250 Deleted.\r\n");
    });
  }
  std::map<std::string, std::string> Files() const {
    std::lock_guard lock(FLock);
    return FFiles;
  }
  void Put(const std::string &name, const std::string &bytes) {
    std::lock_guard lock(FLock);
    FFiles[name] = bytes;
  }

private:
  mutable std::mutex FLock;
  std::map<std::string, std::string> FFiles;
  std::string FRenaming;
  std::atomic<std::size_t> FOffset{0};
  std::atomic<int> FStores{0};
};

bool Sent(const ScriptedFtpServer &server, const std::string &prefix) {
  const std::vector<std::string> commands = server.Commands();
  return std::any_of(commands.begin(), commands.end(),
                     [&](const std::string &line) { return line.rfind(prefix, 0) == 0; });
}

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
  const std::string file = Local("whole.bin");
  { std::ofstream(file, std::ios::binary) << content; }
  struct Case {
    const char *Feature;   // as FEAT lists it
    const char *Algorithm; // of the digest the server gives
    const char *Asked;     // the command that asks for it
    std::string Reply;     // before and after the digest
    std::string ReplyEnd;
  };
  const Case cases[] = {
      {" XSHA256", "SHA-256", "XSHA256 /f.bin", "250 ", ""},
      {" HASH SHA-1;SHA-256*;MD5", "SHA-256", "HASH /f.bin", "213 SHA-256 0-99999 ", " /f.bin"},
      {" HASH SHA-1*;MD5", "SHA-1", "HASH /f.bin", "213 SHA-1 0-99999 ", " /f.bin"},
      // Chosen with OPTS HASH first: MD5 is the one in use.
      {" HASH SHA-256;MD5*", "SHA-256", "HASH /f.bin", "213 SHA-256 0-99999 ", " /f.bin"},
      {" XMD5", "MD5", "XMD5 /f.bin", "250 ", ""},
      {" XCRC", "CRC32", "XCRC /f.bin", "250 ", ""},
  };
  int round = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Feature);
    const std::string in = Local(std::to_string(++round));
    std::filesystem::create_directory(in);
    ScriptedFileServer server(content, std::string(" REST STREAM\r\n") + c.Feature + "\r\n");
    const std::string verb = std::string(c.Asked).substr(0, std::string(c.Asked).find(' '));
    server.Reply(verb, c.Reply + LocalFileDigest(file, c.Algorithm) + c.ReplyEnd + "\r\n");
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
    const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/f.bin", in));
    ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
    EXPECT_EQ(ReadAll(in + "/f.bin"), content);
    EXPECT_TRUE(PartialsIn(in).empty());
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), c.Asked), 1);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "REST 50000"), 1);
    EXPECT_EQ(retrievals.load(), 3);
  }
}

TEST_F(HostileTransferTest, ADownloadWithoutSizeEndsWithTheServersConfirmation) {
  const std::string content = Pattern(70'000, 5);
  ScriptedFileServer server(content, " REST STREAM\r\n");
  server.Reply("SIZE", "502 Command not implemented.\r\n");
  const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/f.bin", local.path()));
  ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
  EXPECT_EQ(ReadAll(Local("f.bin")), content);
  EXPECT_EQ(BytesReported(info.Id), static_cast<std::int64_t>(content.size()));
}

TEST_F(HostileTransferTest, AServerThatRefusesARestartGetsTheWholeFile) {
  const std::string content = Pattern(100'000, 6);
  {
    ScriptedFileServer server(content, " REST STREAM\r\n");
    server.Reply("REST", "451 Restart not allowed.\r\n");
    std::atomic<int> retrievals{0};
    server.SetSender([&](ScriptedFtpServer::Session &session, std::int64_t) {
      const bool first = ++retrievals == 1;
      session.SendData(first ? content.substr(0, 40'000) : content);
      session.CloseData();
      if (first)
        session.Drop();
      else
        session.Send("226 Transfer complete.\r\n");
    });
    const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/f.bin", local.path()));
    ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
    EXPECT_EQ(ReadAll(Local("f.bin")), content);
    EXPECT_TRUE(Sent(server, "REST 40000"));
  }
  {
    // proftpd offers REST STREAM yet refuses REST before STOR.
    ScriptedStoreServer server(" REST STREAM\r\n", 30'000);
    server.Reply("REST", "451 Restart not allowed.\r\n");
    std::ofstream(Local("up.bin"), std::ios::binary) << content;
    const TTransferInfo info = WaitForEnd(queue.Upload(Login(server), Local("up.bin"), "/in"));
    ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
    EXPECT_TRUE(Sent(server, "REST 30000"));
    EXPECT_EQ(server.Files(), (std::map<std::string, std::string>{{"/in/up.bin", content}}));
  }
}

TEST_F(HostileTransferTest, UploadsKeepTheirRuleWhereSizeOrRenameIsMissing) {
  const std::string content = Pattern(50'000, 7);
  std::ofstream(Local("up.bin"), std::ios::binary) << content;
  {
    // Without SIZE the name list tells what is there, and the 226 that the file is whole.
    ScriptedStoreServer server(" REST STREAM\r\n");
    server.Reply("SIZE", "500 Unknown command.\r\n");
    TTransferInfo info = WaitForEnd(queue.Upload(Login(server), Local("up.bin"), "/in"));
    ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
    EXPECT_EQ(server.Files(), (std::map<std::string, std::string>{{"/in/up.bin", content}}));
    EXPECT_FALSE(Sent(server, "DELE"));
    server.SetListing("/in/up.bin\r\n");
    info = WaitForEnd(queue.Upload(Login(server), Local("up.bin"), "/in"));
    EXPECT_EQ(info.State, TTransferState::Failed);
    EXPECT_NE(info.FailureText.find("exists"), std::string::npos) << info.FailureText;
    const std::vector<std::string> commands = server.Commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string &line) { return line.rfind("STOR", 0) == 0; }),
              1);
  }
  {
    // A rename refused after the upload keeps the whole file under its partial name.
    ScriptedStoreServer server("");
    server.Reply("RNTO", "553 Rename not permitted.\r\n");
    const TTransferInfo info = WaitForEnd(queue.Upload(Login(server), Local("up.bin"), "/in"));
    EXPECT_EQ(info.State, TTransferState::Failed);
    EXPECT_NE(info.FailureText.find("Rename not permitted"), std::string::npos) << info.FailureText;
    const std::map<std::string, std::string> files = server.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(info.FailureText.find(files.begin()->first), std::string::npos) << info.FailureText;
    EXPECT_EQ(files.begin()->second, content);
    EXPECT_FALSE(Sent(server, "DELE"));
  }
  {
    ScriptedStoreServer server("");
    server.Reply("RNFR", "502 Command not implemented.\r\n");
    const TTransferInfo info = WaitForEnd(queue.Upload(Login(server), Local("up.bin"), "/in"));
    EXPECT_EQ(info.State, TTransferState::Failed);
    EXPECT_NE(info.FailureText.find("does not rename"), std::string::npos) << info.FailureText;
    EXPECT_FALSE(Sent(server, "STOR"));
  }
}

TEST_F(HostileTransferTest, ADownloadStopsAtTheFirstByteBeyondTheAnnouncedSize) {
  const std::string content = Pattern(1000, 8);
  ScriptedFileServer server(content, "");
  server.SetSender([&](ScriptedFtpServer::Session &session, std::int64_t) {
    session.SendData(content);
    const std::string more(64 * 1024, 'M');
    for (int piece = 0; piece < 4000 && session.PassiveOpen(); ++piece)
      session.SendData(more);
    session.CloseData();
    session.Send("226 Transfer complete.\r\n");
  });
  const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/f.bin", local.path()));
  EXPECT_EQ(info.State, TTransferState::Failed);
  EXPECT_NE(info.FailureText.find("more than the 1000 bytes"), std::string::npos)
      << info.FailureText;
  EXPECT_LE(BytesReported(info.Id), 1000);
  EXPECT_TRUE(test::TreeEntries(local.path()).empty());
}

TEST_F(HostileTransferTest, SizesNearTheLargestNumberAreCountedWithoutOverflow) {
  ScriptedFileServer server(Pattern(10, 9), "");
  server.On("CWD", [](ScriptedFtpServer::Session &session, const std::string &path) {
    session.Send(path == "/t" ? "250 Directory changed.\r\n" : "550 Not a directory.\r\n");
  });
  server.SetListing("a\r\nb\r\n");
  server.Reply("SIZE", "213 9223372036854775000\r\n");
  const TTransferInfo info = WaitForEnd(queue.Download(Login(server), "/t", local.path()));
  EXPECT_EQ(info.State, TTransferState::Failed);
  EXPECT_NE(info.FailureText.find("/t/a"), std::string::npos) << info.FailureText;
  EXPECT_NE(info.FailureText.find("/t/b"), std::string::npos) << info.FailureText;
  for (const TTransferProgress &progress : progressEvents) {
    EXPECT_GE(progress.BytesExpected, -1);
    EXPECT_GE(progress.BytesDone, 0);
  }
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
