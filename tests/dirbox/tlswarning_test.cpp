// A box whose "when available" TLS a server refuses tells its host, and says the session is not
// encrypted; one secured says it is.
#include "fixtures/testcertificates.h"
#include "support/boxfixture.h"
#include "support/realservers.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

// Logs a box in on a server of the parameter's kind, first with no TLS on the server and then with
// explicit TLS, while the box asks for TLS when available. Both logins must succeed, so the
// security state and the failure callback are what tells the two apart.
class TLSWarningTest : public test::BoxFixture, public testing::TestWithParam<test::ServerKind> {};

TEST_P(TLSWarningTest, APlainFallBackReachesTheHostAndTheBoxSaysItIsNotEncrypted) {
  for (const test::ServerTLS serverTLS : {test::ServerTLS::None, test::ServerTLS::Explicit}) {
    const bool secured = serverTLS == test::ServerTLS::Explicit;
    SCOPED_TRACE(secured ? "secured server" : "plain server");
    std::unique_ptr<test::RealFtpServer> server;
    try {
      server = test::StartServer(GetParam(), serverTLS);
    } catch (const std::exception &error) {
      FAIL() << "server did not start: " << error.what();
    }
    std::vector<std::string> failures;
    // Set before the login, so that a report made during it is caught. It refers to this round's
    // vector, and the next round puts its own callback in its place.
    box->OnLastFailure = [&](const std::string &text) { failures.push_back(text); };
    TFTPTLSSettings tls;
    tls.Mode = TFTPTLSMode::WhenAvailable;
    tls.CAFile = test::ServerCertificates().CAFile;
    box->SetTLS(tls);
    box->SetHost(server->host());
    box->SetUser(test::kWriteUser);
    box->SetPassword(test::kWritePassword);
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(box->Security().Encrypted(), secured);
    EXPECT_EQ(box->Security().FellBackToPlain, !secured);
    // Falling back is one report beside a login that worked: one text from the plain server, none
    // from the secured one.
    EXPECT_EQ(failures.size(), secured ? 0u : 1u);
    if (!failures.empty()) {
      EXPECT_NE(failures[0].find("unencrypted"), std::string::npos) << failures[0];
      EXPECT_EQ(box->LastFailure(), failures[0]);
      EXPECT_EQ(box->LastFailureDetails().Kind, TFTPFailureKind::TLSFellBack);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, TLSWarningTest, test::BothServers(), test::KindName);

} // namespace
} // namespace qm
