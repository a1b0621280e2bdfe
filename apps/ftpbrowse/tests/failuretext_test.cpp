// The status line's words for the worker's failures: taken from the failure's kind, never from
// its text, which goes into the details line unchanged.
#include "failuretext.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace ftpbrowse {
namespace {

// Whether text holds a Windows Sockets number: five digits from 10000 to 11999 on their own.
bool HasSocketNumber(const std::string &text) {
  std::size_t start = 0;
  while ((start = text.find_first_of("0123456789", start)) != std::string::npos) {
    const std::size_t end = std::min(text.find_first_not_of("0123456789", start), text.size());
    if (end - start == 5 && text[start] == '1' &&
        (text[start + 1] == '0' || text[start + 1] == '1'))
      return true;
    start = end;
  }
  return false;
}

TEST(BrowseFailureText, NamesWhatFailedAndWhereFromTheKindAndKeepsTheOriginalText) {
  using Kind = qm::TFTPFailureKind;
  const FailurePlace place{"ftp.example.org:21", "anna", "open the directory /pub"};
  // The texts are what the library says today; the words must not depend on them, so each
  // kind also comes with a text of another kind.
  const struct {
    Kind kind;
    const char *text;
    const char *begins;
  } cases[] = {
      {Kind::ConnectionRefused, "Socket err    10061 Connection refused (127.0.0.1:21)",
       "No FTP server answers at ftp.example.org:21"},
      {Kind::ConnectionRefused, "530 Login incorrect.", "No FTP server answers"},
      {Kind::HostNotFound, "Socket err    11001 Name or service not known",
       "The host name of ftp.example.org:21 is not known"},
      {Kind::TimedOut, "Socket err    10060 Connection timed out", "ftp.example.org:21 did not"},
      {Kind::Unreachable, "Socket err    10051 Network is unreachable",
       "ftp.example.org:21 cannot"},
      {Kind::ConnectionLost, "Socket err    10054 Connection closed by the server",
       "The connection to ftp.example.org:21 broke off"},
      {Kind::LoginRefused, "530 Login incorrect.",
       "Login refused: ftp.example.org:21 did not "
       "accept the password of anna"},
      {Kind::TLSRefused, "The server refused TLS, which is required: 500 ?",
       "ftp.example.org:21 refused TLS"},
      {Kind::CertificateRefused, "The certificate of 127.0.0.1:21 was refused (x)",
       "The certificate of ftp.example.org:21 is not trusted"},
      {Kind::ServerRefused, "Set Directory Error::550 No such directory.",
       "The server refused to open the directory /pub (ftp.example.org:21)"},
      {Kind::Other, "Socket err    10061 Connection refused", "The server refused to open"},
      {Kind::ProtocolError, "Reply line longer than 4096 bytes", "ftp.example.org:21 answered"},
      {Kind::TLSFellBack, "The server refused TLS (500 ?); the session goes on unencrypted",
       "ftp.example.org:21 refused TLS: this session is plain FTP"},
  };
  for (const auto &c : cases) {
    qm::TFTPFailure failure;
    failure.Kind = c.kind;
    const FailureText text = DescribeFailure(failure, c.text, place);
    EXPECT_TRUE(text.Summary.starts_with(c.begins)) << text.Summary;
    EXPECT_FALSE(HasSocketNumber(text.Summary)) << text.Summary;
    EXPECT_EQ(text.Summary.find("Socket err"), std::string::npos) << text.Summary;
    EXPECT_EQ(text.Details, c.text);
  }
}

// Over SFTP the words name SFTP, and a refused host key is told by its fingerprints: the one
// shown, and for a changed key the one known.
TEST(BrowseFailureText, SFTPFailuresNameTheProtocolAndTheHostKey) {
  using Kind = qm::TFTPFailureKind;
  const FailurePlace place{"shell.example.org:22", "anna", "log in", qm::TRemoteProtocol::SFTP};
  qm::TSSHHostKey unknown{"shell.example.org", "ssh-ed25519", "SHA256:new",
                          qm::TSSHHostKeyState::Unknown, ""};
  qm::TSSHHostKey changed = unknown;
  changed.State = qm::TSSHHostKeyState::Changed;
  changed.KnownFingerprint = "SHA256:old";
  const struct {
    Kind kind;
    std::optional<qm::TSSHHostKey> key;
    const char *summary;
  } cases[] = {
      {Kind::ConnectionRefused, std::nullopt,
       "No SFTP server answers at shell.example.org:22: check the host and the port, and that "
       "the server runs"},
      {Kind::ProtocolError, std::nullopt,
       "shell.example.org:22 answered in a way SFTP does not allow: the connection was closed"},
      {Kind::CertificateRefused, unknown,
       "The host key of shell.example.org:22 is not known (ssh-ed25519 SHA256:new): nothing "
       "was sent"},
      {Kind::CertificateRefused, changed,
       "The host key of shell.example.org:22 has changed, so nothing was sent: known is "
       "SHA256:old, the server showed SHA256:new. Ask the server's owner before trusting the "
       "new one."},
  };
  for (const auto &c : cases) {
    qm::TFTPFailure failure;
    failure.Kind = c.kind;
    failure.HostKey = c.key;
    EXPECT_EQ(DescribeFailure(failure, "library text", place).Summary, c.summary);
  }
}

} // namespace
} // namespace ftpbrowse
