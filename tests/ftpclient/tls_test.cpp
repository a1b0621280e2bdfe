// The client over TLS against the real servers with TLS: the whole session secured, every data
// connection resuming the control connection's session, and the certificate checks.
#include "ftpclient/ftpclient.h"

#include "clienttest.h"
#include "fixtures/testcertificates.h"
#include "support/realservers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qm {
namespace {

using test::CommandsSent;
using test::NewClient;
using test::ServerKind;
using test::ServerTLS;
using test::TraceHas;

// One server of each kind and TLS way per process, started when a test first needs it.
test::RealFtpServer &Server(ServerKind kind, ServerTLS tls) {
  // The map lives as long as the process, so tests share a server and whatever earlier tests left
  // on its disk. That is why tests work in directories of their own.
  static std::map<std::pair<ServerKind, ServerTLS>, std::unique_ptr<test::RealFtpServer>> servers;
  // Looking up a pair for the first time makes an empty slot. If starting the server throws, the
  // slot stays empty and the next test that asks tries again.
  std::unique_ptr<test::RealFtpServer> &server = servers[{kind, tls}];
  if (!server)
    server = test::StartServer(kind, tls);
  return *server;
}

// Fixed width and ordered from year to second, so two texts of this shape compare as strings in
// the order of their times.
constexpr char kTimeShape[] = "^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC$";

const test::TestCertificates &Certificates() {
  return test::ServerCertificates();
}

// Sets a CA file but no fingerprint, so the issuer and the host name are what get checked. Tests
// start from this and spoil one field to get a single reason for refusal.
TFTPTLSSettings Trusting(TFTPTLSMode mode, TFTPTLSMaxVersion version = TFTPTLSMaxVersion::Newest) {
  TFTPTLSSettings tls;
  tls.Mode = mode;
  tls.CAFile = Certificates().CAFile;
  tls.MaxVersion = version;
  return tls;
}

// Counts lines equal to the whole text, not lines that merely contain it.
int TraceCount(const TFTPClient &client, const std::string &line) {
  const std::vector<std::string> trace = client.Trace();
  return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

// Looks for the password anywhere inside a line, so it is found whatever command or message
// carries it.
bool PasswordInTrace(const TFTPClient &client) {
  for (const std::string &line : client.Trace())
    if (line.find(test::kWritePassword) != std::string::npos)
      return true;
  return false;
}

// The server by a name its certificate does not hold. "127.1" is no address text, so the
// client checks it as a name, and the resolver makes it 127.0.0.1 alone ("localhost" may
// also give ::1, where another server may listen on the same port).
std::string ByOtherName(const test::RealFtpServer &server) {
  return "127.1:" + std::to_string(server.port());
}

// VersionName is the version as the trace spells it after "* TLS ". It must agree with Version,
// which caps what the client offers.
struct Secured {
  ServerKind Kind;
  TFTPTLSMaxVersion Version;
  const char *VersionName;
};

// Test names may hold only letters, digits and underscores, so the dotted VersionName cannot serve
// here. The tests also use the result as a directory name, which keeps the four cases apart on the
// shared servers.
std::string SecuredName(const testing::TestParamInfo<Secured> &info) {
  return std::string(info.param.Kind == ServerKind::Pyftpd ? "pyftpdlib_" : "vsftpd_") +
         (info.param.Version == TFTPTLSMaxVersion::TLS12 ? "TLS12" : "TLS13");
}

class SecuredSessionTest : public testing::TestWithParam<Secured> {};

// Login, a walk with a listing at each level, listings in a row and every file operation:
// every data connection resumes the control connection's session, which vsftpd insists on.
TEST_P(SecuredSessionTest, EveryCommandAndEveryDataConnectionIsSecured) {
  // A pointer, because a reference could not be declared here and bound inside the try block. FAIL
  // returns from the test, so the pointer is set wherever it is used below.
  test::RealFtpServer *server = nullptr;
  try {
    server = &Server(GetParam().Kind, ServerTLS::Explicit);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  // SecuredName reads only the parameter, so the index 0 is a filler.
  const std::string dir = SecuredName(testing::TestParamInfo<Secured>(GetParam(), 0));
  server->MakeDir(dir + "/one/two/three");
  server->WriteFile(dir + "/one/file", std::string(4321, 'x'));

  auto client = NewClient(server->host(), test::kWriteUser, test::kWritePassword);
  client->SetTLS(Trusting(TFTPTLSMode::Required, GetParam().Version));
  client->Connect();
  const std::vector<std::string> trace = client->Trace();
  // A line that is missing gives trace.size(), which sorts after every line present. In the chain
  // PASS, PBSZ, PROT below, the last check against the size therefore proves that all three were
  // sent.
  const auto at = [&](const std::string &line) {
    return std::find(trace.begin(), trace.end(), line) - trace.begin();
  };
  EXPECT_LT(at("> AUTH TLS"), at(std::string("> USER ") + test::kWriteUser));
  // The handshake has to be finished, not just asked for, before the user name goes out.
  EXPECT_LT(at(std::string("* TLS ") + GetParam().VersionName),
            at(std::string("> USER ") + test::kWriteUser));
  EXPECT_LT(at("> PASS ****"), at("> PBSZ 0"));
  EXPECT_LT(at("> PBSZ 0"), at("> PROT P"));
  EXPECT_LT(at("> PROT P"), static_cast<std::ptrdiff_t>(trace.size()));
  // Nothing goes out behind the commands that change the session's protection before their
  // answers have come.
  for (const char *command : {"> AUTH TLS", "> PBSZ 0", "> PROT P"}) {
    // Guards the index in the next statement: a command that is missing or is the last line has no
    // line after it, and the test stops here.
    ASSERT_LT(at(command) + 1, static_cast<std::ptrdiff_t>(trace.size())) << command;
    // The very next trace line must be a reply with a code in the 200s. Another command there
    // would mean the client had sent ahead without waiting.
    EXPECT_TRUE(trace[static_cast<std::size_t>(at(command) + 1)].starts_with("< 2")) << command;
  }

  // Each listing opens one data connection, so this is the number of resumed sessions expected at
  // the end.
  int listings = 0;
  std::vector<std::string> lines;
  const auto list = [&](bool details) {
    client->List(lines, "", details);
    ++listings;
  };
  client->ChangeDir("/" + dir);
  // Each level is listed from its parent before it is entered: "one" is seen in the top directory,
  // then "two" in "one", then "three" in "two". The loop ends inside "three".
  for (const char *level : {"one", "two", "three"}) {
    list(false);
    EXPECT_NE(std::find(lines.begin(), lines.end(), level), lines.end()) << level;
    client->ChangeDir(level);
  }
  // "three" is empty, so no lines come back, but its data connection still has to be opened and
  // secured.
  list(true);
  EXPECT_TRUE(lines.empty());
  // Two steps up from "three" lead to "one", where the file and the directory "two" are.
  client->ChangeDirUp();
  client->ChangeDirUp();
  EXPECT_EQ(client->RetrieveCurrentDir(), "/" + dir + "/one");
  for (int row = 0; row < 3; ++row) {
    list(true);
    EXPECT_EQ(lines.size(), 2u); // "two" and "file"
  }

  EXPECT_EQ(client->Size("file"), 4321);
  client->Rename("file", "renamed");
  client->MakeDir("made");
  list(false);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "made"), lines.end());
  client->RemoveDir("made");
  client->Delete("renamed");
  EXPECT_FALSE(server->Exists(dir + "/one/renamed"));
  EXPECT_FALSE(server->Exists(dir + "/one/made"));
  client->Quit();

  // Three listings in the walk, one of the empty directory, three in a row and one after MakeDir
  // make 8. The size, rename, make and remove commands use no data connection and add nothing.
  EXPECT_EQ(TraceCount(*client, "* data TLS resumed"), listings);
  EXPECT_EQ(TraceCount(*client, "* data TLS new session"), 0);
  EXPECT_FALSE(PasswordInTrace(*client));
}

TEST_P(SecuredSessionTest, UploadsAndDownloadsInTurnEachResumeTheSession) {
  test::RealFtpServer *server = nullptr;
  try {
    server = &Server(GetParam().Kind, ServerTLS::Explicit);
  } catch (const std::exception &error) {
    FAIL() << "server did not start: " << error.what();
  }
  // The suffix keeps these files out of the directory that the other test of this suite fills on
  // the same server.
  const std::string dir = SecuredName(testing::TestParamInfo<Secured>(GetParam(), 0)) + "-moves";
  server->MakeDir(dir);
  auto client = NewClient(server->host(), test::kWriteUser, test::kWritePassword);
  client->SetTLS(Trusting(TFTPTLSMode::Required, GetParam().Version));
  client->Connect();
  client->ChangeDir("/" + dir);
  const auto goOn = [] { return true; };
  // The upload only writes: the ticket the server sends on its data connection must still be
  // taken, since the next data connection may not resume the one the upload used.
  for (const std::string content : {"first", "second"}) {
    // Counts the bytes already handed over. For "first" with a large enough buffer, one call
    // copies 5 bytes and returns 5; a further call finds nothing left and returns 0.
    std::size_t offered = 0;
    // The text serves both as the file's name and as its content, so each round moves a different
    // file and a mixed-up download would show.
    client->Store(
        content, 0,
        [&](char *buffer, std::size_t size) {
          const std::size_t count = std::min(size, content.size() - offered);
          content.copy(buffer, count, offered);
          offered += count;
          return count;
        },
        goOn);
    std::string received;
    client->Retrieve(
        content, 0, -1, [&](const char *data, std::size_t size) { received.append(data, size); },
        goOn);
    EXPECT_EQ(received, content);
  }
  // Two rounds of one upload and one download make 4 data connections.
  EXPECT_EQ(TraceCount(*client, "* data TLS resumed"), 4);
  EXPECT_EQ(TraceCount(*client, "* data TLS new session"), 0);
  client->Quit();
}

INSTANTIATE_TEST_SUITE_P(
    ServersAndVersions, SecuredSessionTest,
    testing::Values(Secured{ServerKind::Pyftpd, TFTPTLSMaxVersion::TLS12, "TLSv1.2"},
                    Secured{ServerKind::Pyftpd, TFTPTLSMaxVersion::TLS13, "TLSv1.3"},
                    Secured{ServerKind::Vsftpd, TFTPTLSMaxVersion::TLS12, "TLSv1.2"},
                    Secured{ServerKind::Vsftpd, TFTPTLSMaxVersion::TLS13, "TLSv1.3"}),
    SecuredName);

class TLSServerTest : public testing::TestWithParam<ServerKind> {
protected:
  // Must return a reference, so it cannot use FAIL, which returns nothing. It records the reason
  // and throws again, which ends the test before a missing server is used.
  test::RealFtpServer &Started(ServerTLS tls) {
    try {
      return Server(GetParam(), tls);
    } catch (const std::exception &error) {
      ADD_FAILURE() << "server did not start: " << error.what();
      throw;
    }
  }
};

// A refused certificate ends the session before the login: the password never leaves.
TEST_P(TLSServerTest, ARefusedCertificateIsNamedAndNothingIsSentAfterTheHandshake) {
  test::RealFtpServer &server = Started(ServerTLS::Explicit);
  TFTPTLSSettings wrongPin = Trusting(TFTPTLSMode::Required);
  // A well-formed pin that matches nothing: 32 pairs of digits and 31 colons are 95 characters.
  // The loop puts the colons at 2, 5 and so on up to 92, leaving "00:00:" and so forth.
  wrongPin.Fingerprint = std::string(95, '0');
  for (std::size_t index = 2; index < wrongPin.Fingerprint.size(); index += 3)
    wrongPin.Fingerprint[index] = ':';
  // WhenAvailable permits plain FTP when the server refuses TLS. This case shows that a refused
  // certificate is no such ground: the session ends instead of falling back.
  TFTPTLSSettings noCAFile = Trusting(TFTPTLSMode::WhenAvailable);
  noCAFile.CAFile.clear();
  // Reason is looked for inside the error's message and must also equal the Refusal in the
  // failure's certificate details.
  const struct {
    const char *Case;
    TFTPTLSSettings TLS;
    std::string Host;
    const char *Reason;
  } cases[] = {
      {"wrong fingerprint", wrongPin, server.host(), "it is not the pinned certificate"},
      {"unknown issuer", noCAFile, server.host(), "unable to get local issuer certificate"},
      {"other host name", Trusting(TFTPTLSMode::Required), ByOtherName(server),
       "hostname mismatch"},
  };
  for (const auto &refused : cases) {
    auto client = NewClient(refused.Host, test::kWriteUser, test::kWritePassword);
    client->SetTLS(refused.TLS);
    try {
      client->Connect();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << refused.Case << ": logged in";
    } catch (const EFTPError &error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(refused.Reason), std::string::npos) << message;
      EXPECT_NE(message.find("fingerprint is " + Certificates().Fingerprint), std::string::npos)
          << message;
      // What a host shows its user before asking whether to trust the certificate.
      const TFTPFailure failure = FailureOf(error);
      EXPECT_EQ(failure.Kind, TFTPFailureKind::CertificateRefused) << refused.Case;
      // The lines below read through Certificate, so the test must stop here when there is none.
      ASSERT_TRUE(failure.Certificate) << refused.Case;
      EXPECT_EQ(failure.Certificate->Fingerprint, Certificates().Fingerprint);
      EXPECT_NE(failure.Certificate->Subject.find("CN="), std::string::npos)
          << failure.Certificate->Subject;
      EXPECT_NE(failure.Certificate->Issuer.find("CN="), std::string::npos);
      // The server's certificate is signed by a separate CA. A self-signed one would name the same
      // party twice.
      EXPECT_NE(failure.Certificate->Issuer, failure.Certificate->Subject);
      EXPECT_THAT(failure.Certificate->NotBefore, testing::MatchesRegex(kTimeShape));
      EXPECT_THAT(failure.Certificate->NotAfter, testing::MatchesRegex(kTimeShape));
      EXPECT_LT(failure.Certificate->NotBefore, failure.Certificate->NotAfter);
      EXPECT_EQ(failure.Certificate->Refusal, refused.Reason);
      // True for the wrong fingerprint alone; the other two cases carry no pin and fail on the
      // issuer or the name.
      EXPECT_EQ(failure.Certificate->AgainstPin, refused.TLS.Fingerprint.size() > 0);
    }
    EXPECT_FALSE(client->Connected());
    EXPECT_EQ(CommandsSent(*client), 1) << refused.Case; // AUTH TLS
    EXPECT_TRUE(TraceHas(*client, "> AUTH TLS")) << refused.Case;
  }
}

// The pin replaces the trust store and the host name: a self-signed server is reached by
// any name.
TEST_P(TLSServerTest, TheRightPinLogsInWithoutTrustStoreOrMatchingName) {
  test::RealFtpServer &server = Started(ServerTLS::Explicit);
  // No CA file is set and the host goes by another name, so the pin alone can let this login
  // through.
  TFTPTLSSettings pinned;
  pinned.Mode = TFTPTLSMode::Required;
  pinned.Fingerprint = Certificates().Fingerprint;
  auto client = NewClient(ByOtherName(server), test::kWriteUser, test::kWritePassword);
  client->SetTLS(pinned);
  client->Connect();
  const TFTPSessionSecurity security = client->Security();
  EXPECT_TRUE(security.TLSVersion.starts_with("TLSv1.")) << security.TLSVersion;
  EXPECT_TRUE(security.DataProtected);
  EXPECT_FALSE(security.FellBackToPlain);
  std::vector<std::string> lines;
  client->List(lines, "", false);
  EXPECT_EQ(TraceCount(*client, "* data TLS resumed"), 1);
  client->Quit();
  // Quit resets the security state, so a closed session no longer reports the protection it had.
  EXPECT_EQ(client->Security(), TFTPSessionSecurity());
}

TEST_P(TLSServerTest, RequiredIsRefusedByAPlainServerAndWhenAvailableFallsBack) {
  test::RealFtpServer &server = Started(ServerTLS::None);
  auto required = NewClient(server.host(), test::kWriteUser, test::kWritePassword);
  required->SetTLS(Trusting(TFTPTLSMode::Required));
  try {
    required->Connect();
    ADD_FAILURE() << "logged in without TLS";
  } catch (const EFTPError &error) {
    EXPECT_EQ(FailureOf(error).Kind, TFTPFailureKind::TLSRefused) << error.what();
  }
  EXPECT_FALSE(required->Connected());
  EXPECT_EQ(CommandsSent(*required), 1); // AUTH TLS, and no USER

  auto available = NewClient(server.host(), test::kWriteUser, test::kWritePassword);
  available->SetTLS(Trusting(TFTPTLSMode::WhenAvailable));
  std::vector<std::string> warnings;
  // Set before Connect, because the fallback happens, and is warned of, during the login.
  available->OnWarning = [&](const std::string &warning, TFTPFailureKind kind) {
    EXPECT_EQ(kind, TFTPFailureKind::TLSFellBack);
    warnings.push_back(warning);
  };
  available->Connect();
  EXPECT_TRUE(TraceHas(*available, "* TLS refused: plain FTP"));
  // No TLS version, data not protected, fallen back to plain. The outer parentheses keep the macro
  // from taking the commas inside the braces as separators of its own arguments.
  EXPECT_EQ(available->Security(), (TFTPSessionSecurity{"", false, true}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("unencrypted"), std::string::npos) << warnings[0];
  EXPECT_FALSE(TraceHas(*available, "> PROT P"));
  std::vector<std::string> lines;
  available->List(lines, "", false);
  // The listing itself must succeed over a plain data connection, with no TLS line in the trace.
  EXPECT_EQ(TraceCount(*available, "* data TLS resumed"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothServers, TLSServerTest, test::BothServers(), test::KindName);

// vsftpd speaks TLS from the first byte, before its greeting, when told to.
TEST(ImplicitTLS, LogsInAndListsOverTLSFromTheFirstByte) {
  test::RealFtpServer &server = Server(ServerKind::Vsftpd, ServerTLS::Implicit);
  server.MakeDir("implicit");
  auto client = NewClient(server.host(), test::kWriteUser, test::kWritePassword);
  client->SetTLS(Trusting(TFTPTLSMode::Implicit));
  client->Connect();
  // TLS is already up when the first command is sent, so there is nothing to ask for with AUTH.
  // Protecting the data connections still has to be requested, hence PROT P.
  EXPECT_FALSE(TraceHas(*client, "> AUTH TLS"));
  EXPECT_TRUE(TraceHas(*client, "> PROT P"));
  std::vector<std::string> lines;
  client->List(lines, "", false);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "implicit"), lines.end());
  EXPECT_EQ(TraceCount(*client, "* data TLS resumed"), 1);
}

// Settings that cannot work are refused before any connection is made.
TEST(TLSSettings, ABrokenPinOrCAFileIsRefusedBeforeConnecting) {
  TFTPTLSSettings shortPin = Trusting(TFTPTLSMode::Required);
  shortPin.Fingerprint = "AB:CD";
  TFTPTLSSettings notHex = Trusting(TFTPTLSMode::Required);
  // 64 characters is the length of 32 bytes in hex without colons, so only the check of the digits
  // can refuse this pin.
  notHex.Fingerprint = std::string(64, 'g');
  TFTPTLSSettings missingCAFile = Trusting(TFTPTLSMode::Required);
  missingCAFile.CAFile = "/nonexistent/ca.pem";
  for (const TFTPTLSSettings &tls : {shortPin, notHex, missingCAFile}) {
    // Nothing listens there: reaching it would fail differently.
    auto client = NewClient("127.0.0.1:1", test::kWriteUser, test::kWritePassword);
    client->SetTLS(tls);
    try {
      client->Connect();
      ADD_FAILURE() << "connected";
    } catch (const EFTPSocketError &error) {
      // This handler stands before the one for EFTPError, so a failure on the network is told
      // apart from a refusal of the settings.
      ADD_FAILURE() << "tried to connect: " << error.what();
    } catch (const EFTPError &error) {
      EXPECT_NE(std::string(error.what()).find("nothing was sent"), std::string::npos);
    }
    // An empty trace confirms that the refusal came before any command or reply.
    EXPECT_TRUE(client->Trace().empty());
  }
}

} // namespace
} // namespace qm
