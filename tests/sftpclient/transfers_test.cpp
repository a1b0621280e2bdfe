// The SFTP session's downloads and uploads against OpenSSH's sshd: whole, resumed, stopped,
// refused and interrupted.
#include "fixtures/sshlogin.h"
#include "fixtures/sshserver.h"
#include "fixtures/tempdir.h"
#include "sftpclient/sftpsession.h"

#include <gtest/gtest.h>
#include <libssh/sftp.h>

#include <chrono>
#include <thread>

namespace qm {
namespace {

using namespace std::chrono_literals;

std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(i * 31 + i / 997);
  return text;
}

class SFTPTransfersTest : public testing::Test {
protected:
  void SetUp() override {
    test::PrepareKeyLogin(session, server, knownHosts);
    session.SetTraceEnabled(true);
    session.Connect();
  }

  // The bytes a download from offset brings, and the sizes of its pieces.
  std::string Download(
      const std::string &name, std::int64_t offset, std::vector<std::size_t> *pieces = nullptr,
      TSFTPSession::TransferEnd expected = TSFTPSession::TransferEnd::Complete,
      const TSFTPSession::TransferGoOn &goOn = [] { return true; }) {
    std::string received;
    EXPECT_EQ(session.Retrieve(
                  name, offset,
                  [&](const char *data, std::size_t size) {
                    received.append(data, size);
                    if (pieces)
                      pieces->push_back(size);
                  },
                  goOn),
              expected);
    return received;
  }

  TSFTPSession::TransferEnd Upload(
      const std::string &name, std::int64_t offset, const std::string &content,
      const TSFTPSession::TransferGoOn &goOn = [] { return true; }) {
    std::size_t at = 0;
    return session.Store(
        name, offset,
        [&](char *buffer, std::size_t size) {
          const std::size_t piece = std::min(size, content.size() - at);
          content.copy(buffer, piece, at);
          at += piece;
          return piece;
        },
        goOn);
  }

  bool TraceHolds(const std::string &line) const {
    const std::vector<std::string> trace = session.Trace();
    return std::find(trace.begin(), trace.end(), line) != trace.end();
  }

  test::SshServer server;
  test::TempDir home{"qm-sftphome"};
  const std::string knownHosts = home.path() + "/known_hosts";
  TSFTPSession session;
};

TEST_F(SFTPTransfersTest, ADownloadBringsTheFileWholeOrFromItsOffset) {
  // Longer than all the requests in flight at once, and no multiple of a piece.
  const std::string content = Pattern(TSFTPSession::kPieceSize * TSFTPSession::kRequestsInFlight +
                                      TSFTPSession::kPieceSize * 5 / 2 + 3);
  server.WriteFile("big file", content);
  server.WriteFile("empty", "");
  std::vector<std::size_t> pieces;
  EXPECT_EQ(Download("big file", 0, &pieces), content);
  EXPECT_GT(pieces.size(), TSFTPSession::kRequestsInFlight);
  for (std::size_t piece : pieces)
    EXPECT_LE(piece, TSFTPSession::kPieceSize);
  EXPECT_TRUE(TraceHolds("> OPEN " + session.RetrieveCurrentDir() + "/big file read"));
  EXPECT_TRUE(TraceHolds("< " + std::to_string(content.size()) + " bytes"));

  for (const std::size_t offset : {std::size_t{1}, std::size_t{700'001}, content.size() - 1,
                                   content.size(), content.size() + 10}) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(Download("big file", static_cast<std::int64_t>(offset)),
              offset < content.size() ? content.substr(offset) : "");
  }
  EXPECT_TRUE(TraceHolds("> READ from 700001"));
  EXPECT_EQ(Download("empty", 0), "");
}

TEST_F(SFTPTransfersTest, AnUploadMakesTheFileAnewOrGoesOnFromItsOffset) {
  const std::string content =
      Pattern(TSFTPSession::kPieceSize * TSFTPSession::kRequestsInFlight * 2 + 12345);
  EXPECT_EQ(Upload("up", 0, content), TSFTPSession::TransferEnd::Complete);
  EXPECT_EQ(server.ReadFile("up"), content);
  EXPECT_TRUE(TraceHolds("< " + std::to_string(content.size()) + " bytes"));
  // At offset 0 a longer file is replaced whole.
  EXPECT_EQ(Upload("up", 0, "short"), TSFTPSession::TransferEnd::Complete);
  EXPECT_EQ(server.ReadFile("up"), "short");
  // Beyond it, what lies before the offset stays.
  server.WriteFile("partial", content.substr(0, 500'000));
  EXPECT_EQ(Upload("partial", 500'000, content.substr(500'000)),
            TSFTPSession::TransferEnd::Complete);
  EXPECT_EQ(server.ReadFile("partial"), content);
  EXPECT_TRUE(TraceHolds("> WRITE from 500000"));
  EXPECT_EQ(Upload("nothing", 0, ""), TSFTPSession::TransferEnd::Complete);
  EXPECT_TRUE(server.Exists("nothing"));
  EXPECT_EQ(server.ReadFile("nothing"), "");
}

TEST_F(SFTPTransfersTest, AStoppedTransferEndsItsRequestsAndTheSessionGoesOn) {
  const std::string content = Pattern(TSFTPSession::kPieceSize * 80);
  server.WriteFile("big", content);
  int asked = 0;
  const auto threePieces = [&] { return ++asked <= 3; };
  std::vector<std::size_t> pieces;
  const std::string part =
      Download("big", 0, &pieces, TSFTPSession::TransferEnd::Stopped, threePieces);
  EXPECT_EQ(part, content.substr(0, part.size()));
  EXPECT_EQ(pieces.size(), 3u);
  asked = 0;
  EXPECT_EQ(Upload("up", 0, content, threePieces), TSFTPSession::TransferEnd::Stopped);
  const std::string stored = server.ReadFile("up");
  EXPECT_EQ(stored, content.substr(0, 3 * TSFTPSession::kPieceSize));
  // Nothing of either transfer is left to confuse what follows.
  EXPECT_EQ(session.Size("big"), static_cast<std::int64_t>(content.size()));
  EXPECT_EQ(Download("big", 0), content);
  EXPECT_TRUE(session.Connected());
}

// The server freezes at the first piece either way: goOn is asked again and again while nothing
// comes, and its stop ends the transfer without waiting for the read time-out; once the server
// answers the requests out, the session goes on.
TEST_F(SFTPTransfersTest, ATransferAsksGoOnWhileTheServerIsSilentAndStopsWhenTold) {
  const std::string content =
      Pattern(TSFTPSession::kPieceSize * TSFTPSession::kRequestsInFlight * 8);
  server.WriteFile("big", content);
  session.SetReadTimeout(60s); // far beyond the stop, which must not wait for it
  for (const bool upload : {false, true}) {
    SCOPED_TRACE(upload ? "upload" : "download");
    bool frozen = false;
    int askedSinceAPiece = 0;
    // Asked before each piece, so a third time with no piece between is the wait on silence.
    const auto goOnTillSilent = [&] {
      if (++askedSinceAPiece < 3)
        return true;
      server.Freeze(false);
      return false;
    };
    const auto pieceMoved = [&] {
      askedSinceAPiece = 0;
      if (!frozen)
        server.Freeze(true);
      frozen = true;
    };
    std::string moved;
    TSFTPSession::TransferEnd end;
    if (upload) {
      end = session.Store(
          "up", 0,
          [&](char *buffer, std::size_t size) {
            pieceMoved();
            const std::size_t piece = std::min(size, content.size() - moved.size());
            content.copy(buffer, piece, moved.size());
            moved.append(buffer, piece);
            return piece;
          },
          goOnTillSilent);
    } else {
      end = session.Retrieve(
          "big", 0,
          [&](const char *data, std::size_t size) {
            moved.append(data, size);
            pieceMoved();
          },
          goOnTillSilent);
    }
    EXPECT_EQ(end, TSFTPSession::TransferEnd::Stopped);
    EXPECT_LT(moved.size(), content.size());
    const std::string arrived = upload ? server.ReadFile("up") : moved;
    EXPECT_EQ(arrived, content.substr(0, arrived.size()));
    EXPECT_TRUE(session.Connected());
  }
  EXPECT_EQ(Download("big", 0), content);
  EXPECT_EQ(Upload("up", 0, content), TSFTPSession::TransferEnd::Complete);
  EXPECT_EQ(server.ReadFile("up"), content);
}

TEST_F(SFTPTransfersTest, RefusedTransfersAndAFailingSinkLeaveTheSessionUsable) {
  server.MakeDir("dir");
  server.WriteFile("file", Pattern(TSFTPSession::kPieceSize * 40));
  const auto codeOf = [](const std::function<void()> &transfer) {
    try {
      transfer();
    } catch (const EFTPReplyError &error) {
      EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::ServerRefused);
      return error.Code();
    }
    return -1;
  };
  EXPECT_EQ(codeOf([&] { Download("missing", 0); }), SSH_FX_NO_SUCH_FILE);
  EXPECT_EQ(codeOf([&] { Upload("no/such/dir/file", 0, "x"); }), SSH_FX_NO_SUCH_FILE);
  EXPECT_NE(codeOf([&] { Upload("dir", 0, "x"); }), -1);
  EXPECT_THROW(session.Retrieve(
                   "file", 0, [](const char *, std::size_t) { throw std::runtime_error("full"); },
                   [] { return true; }),
               std::runtime_error);
  EXPECT_EQ(Download("file", 0).size(), TSFTPSession::kPieceSize * 40);
  EXPECT_TRUE(session.Connected());
}

TEST_F(SFTPTransfersTest, AnInterruptEndsATransferAndTheNextLoginWorks) {
  server.WriteFile("big", Pattern(TSFTPSession::kPieceSize * 200));
  std::thread interrupter([&] {
    std::this_thread::sleep_for(100ms);
    session.Interrupt();
  });
  try {
    session.Retrieve(
        "big", 0, [](const char *, std::size_t) { std::this_thread::sleep_for(5ms); },
        [] { return true; });
    ADD_FAILURE() << "not interrupted";
  } catch (const EFTPSocketError &error) {
    EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::Interrupted) << error.what();
  }
  interrupter.join();
  EXPECT_FALSE(session.Connected());
  session.ClearInterruption();
  session.Connect();
  EXPECT_EQ(session.Size("big"), static_cast<std::int64_t>(TSFTPSession::kPieceSize * 200));
}

} // namespace
} // namespace qm
