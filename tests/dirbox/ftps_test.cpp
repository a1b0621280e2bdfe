// The directory box with TLS on real servers that demand it: the setting reaches the worker's
// client, a change of it is a change of server, and a refused certificate is the box's failure.
#include "dirbox/netdirbox.h"
#include "fixtures/testcertificates.h"
#include "ftpworker/dirthread.h"
#include "support/boxfixture.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <algorithm>

namespace qm {
namespace {

class FTPSBoxTest : public test::BoxFixture, public testing::TestWithParam<test::ServerKind> {
protected:
  void SetUp() override {
    try {
      server = test::StartServer(GetParam(), test::ServerTLS::Explicit);
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    server->MakeDir("pub/deeper");
    box->SetHost(server->host());
    box->SetUser(test::kWriteUser);
    box->SetPassword(test::kWritePassword);
    box->OnLastFailure = [this](const std::string &text) { failures.push_back(text); };
  }

  int TraceCount(const std::string &line) const {
    const std::vector<std::string> trace = box->FTPThread()->Trace();
    return static_cast<int>(std::count(trace.begin(), trace.end(), line));
  }

  std::unique_ptr<test::RealFtpServer> server;
  std::vector<std::string> failures;
};

TEST_P(FTPSBoxTest, TheSettingSecuresTheWalkAndItsChangeIsAChangeOfServer) {
  // As generated form code sets it.
  box->setProperty("ftpsMode", QVariant::fromValue(TINetDirBx::FTPSMode::Required));
  box->setProperty("tlsCAFile", QString::fromStdString(test::ServerCertificates().CAFile));
  EXPECT_EQ(box->GetTLS().Mode, TFTPTLSMode::Required);
  ASSERT_TRUE(LoggedIn());
  ASSERT_TRUE(Published([&] { box->SetDirectory("/pub/deeper/"); }));
  EXPECT_EQ(CurrentPath(), "/pub/deeper");
  const Commands login = CommandsSince(0);
  ASSERT_FALSE(login.empty());
  EXPECT_EQ(login.front(), "AUTH TLS");
  EXPECT_GT(TraceCount("* data TLS resumed"), 1);
  EXPECT_EQ(TraceCount("* data TLS new session"), 0);

  // A pin of another certificate: the next Update logs in again, and stops at the handshake.
  TFTPTLSSettings pinned = box->GetTLS();
  pinned.Fingerprint = std::string(64, 'a');
  box->SetTLS(pinned);
  const std::size_t mark = TraceMark();
  ASSERT_TRUE(Published([&] { box->Update(); }));
  EXPECT_FALSE(box->FTPThread()->Connected());
  EXPECT_EQ(CommandsSince(mark), (Commands{"QUIT", "AUTH TLS"}));
  ASSERT_FALSE(failures.empty());
  EXPECT_NE(failures.back().find(test::ServerCertificates().Fingerprint), std::string::npos)
      << failures.back();
}

INSTANTIATE_TEST_SUITE_P(BothServers, FTPSBoxTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
