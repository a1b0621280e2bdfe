// Transfers take the browsing connection's TLS setting: each data connection is secured.
#include "transferfixture.h"

#include "fixtures/scriptedserver.h"
#include "fixtures/testcertificates.h"
#include "support/patternfile.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

using test::KindName;

class TransferTLSTest : public test::TransferQueueFixture,
                        public testing::TestWithParam<test::ServerKind> {};

TEST_P(TransferTLSTest, SecuredDownloadAndUploadArriveWhole) {
  std::unique_ptr<test::RealFtpServer> server;
  try {
    server = test::StartServer(GetParam(), test::ServerTLS::Explicit);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  server->MakeDir("up");
  test::WritePatternFile(server->root() + "/secret.bin", 300'000, 5);
  TFTPTLSSettings tls;
  tls.Mode = TFTPTLSMode::Required;
  tls.CAFile = test::ServerCertificates().CAFile;

  const TTransferInfo down =
      WaitForEnd(queue.Download(Login(*server), "/secret.bin", local.path(), false, tls));
  ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
  EXPECT_TRUE(test::SameBytes(server->root() + "/secret.bin", local.path() + "/secret.bin"));
  const TTransferInfo up =
      WaitForEnd(queue.Upload(Login(*server), local.path() + "/secret.bin", "/up", false, tls));
  ASSERT_EQ(up.State, TTransferState::Done) << up.FailureText;
  EXPECT_TRUE(test::SameBytes(local.path() + "/secret.bin", server->root() + "/up/secret.bin"));
  EXPECT_TRUE(TraceHas("> AUTH TLS"));
  EXPECT_TRUE(TraceHas("> PROT P"));
  EXPECT_TRUE(TraceHasPrefix("* data TLS"));
}

// pyftpdlib, told to close its data connections without close_notify: a download whose byte
// count is the size announced is whole.
TEST(TransferTLSCloseTest, ADataConnectionEndingWithoutCloseNotifyIsCompleteAtTheAnnouncedSize) {
  test::TransferQueueFixtureAlone fixture;
  std::unique_ptr<test::PyFtpdServer> server;
  try {
    server = std::make_unique<test::PyFtpdServer>("127.0.0.1", test::ServerTLS::Explicit);
    server->SetDataCloseNotify(false);
    server->Restart();
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  test::WritePatternFile(server->root() + "/abrupt.bin", 300'000, 6);
  TFTPTLSSettings tls;
  tls.Mode = TFTPTLSMode::Required;
  tls.CAFile = test::ServerCertificates().CAFile;
  const TTransferInfo down = fixture.WaitForEnd(fixture.queue.Download(
      fixture.Login(*server), "/abrupt.bin", fixture.local.path(), false, tls));
  ASSERT_EQ(down.State, TTransferState::Done) << down.FailureText;
  EXPECT_TRUE(
      test::SameBytes(server->root() + "/abrupt.bin", fixture.local.path() + "/abrupt.bin"));
  // Taken as it came, without a second attempt.
  const std::vector<std::string> trace = fixture.queue.Trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "> RETR /abrupt.bin"), 1);
}

// Refusals that no later attempt can change end the transfer at the first attempt.
TEST(TransferTLSRefusalTest, PermanentRefusalsAreNotTriedAgain) {
  std::unique_ptr<test::PyFtpdServer> secured;
  try {
    secured = std::make_unique<test::PyFtpdServer>("127.0.0.1", test::ServerTLS::Explicit);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  test::ScriptedFtpServer plain;
  plain.Reply("AUTH", "500 AUTH not understood.\r\n");
  struct Case {
    const char *Name;
    const char *Host; // "secured" or "plain"
    TFTPTLSSettings TLS;
    const char *Failure;
  };
  TFTPTLSSettings otherPin;
  otherPin.Mode = TFTPTLSMode::Required;
  otherPin.Fingerprint = std::string(64, 'a');
  TFTPTLSSettings badPin = otherPin;
  badPin.Fingerprint = "not a fingerprint";
  TFTPTLSSettings required;
  required.Mode = TFTPTLSMode::Required;
  const Case cases[] = {
      {"refused certificate", "secured", otherPin, "refused"},
      {"malformed pin", "secured", badPin, "ingerprint"},
      {"TLS refused", "plain", required, "refused TLS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.Name);
    test::TransferQueueFixtureAlone fixture;
    const bool onSecured = std::string(c.Host) == "secured";
    const TFTPServerRecord login =
        onSecured ? fixture.Login(*secured) : TFTPServerRecord{"user", plain.host(), "", "secret"};
    const TTransferInfo info = fixture.WaitForEnd(
        fixture.queue.Download(login, "/f.bin", fixture.local.path(), false, c.TLS));
    EXPECT_EQ(info.State, TTransferState::Failed);
    EXPECT_NE(info.FailureText.find(c.Failure), std::string::npos) << info.FailureText;
    const std::vector<std::string> trace = fixture.queue.Trace();
    EXPECT_LE(std::count(trace.begin(), trace.end(), "* disconnected -> connected"), 1);
  }
}

TEST(TransferTLSWarningTest, APlainFallBackIsAWarningOfTheTransfer) {
  test::TransferQueueFixtureAlone fixture;
  std::unique_ptr<test::RealFtpServer> server;
  try {
    server = test::StartServer(test::ServerKind::Pyftpd);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  server->WriteFile("plain.txt", "plain");
  TFTPTLSSettings tls;
  tls.Mode = TFTPTLSMode::WhenAvailable;
  const TTransferInfo info = fixture.WaitForEnd(fixture.queue.Download(
      fixture.Login(*server), "/plain.txt", fixture.local.path(), false, tls));
  ASSERT_EQ(info.State, TTransferState::Done) << info.FailureText;
  EXPECT_NE(info.Warning.find("unencrypted"), std::string::npos) << info.Warning;
}

INSTANTIATE_TEST_SUITE_P(Servers, TransferTLSTest, test::BothServers(), KindName);

} // namespace
} // namespace qm
