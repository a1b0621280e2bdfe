// The command line's address: what it opens, and what it refuses before anything is sent.
#include "ftpurl.h"

#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

struct UrlCase {
  const char *url;
  const char *host;
  const char *user;
  const char *path;
};

TEST(BrowseUrl, ReadsHostPortUserAndPath) {
  const UrlCase cases[] = {
      {"ftp://example.org", "example.org", "anonymous", ""},
      {"FTP://example.org/", "example.org", "anonymous", ""},
      {"ftp://127.0.0.1:2121/pub/linux", "127.0.0.1:2121", "anonymous", "/pub/linux"},
      {"ftp://anna@files.example.org:21/", "files.example.org:21", "anna", ""},
      {"ftp://anna%40home@example.org", "example.org", "anna@home", ""},
      {"ftp://[::1]:2121/My%20Documents", "[::1]:2121", "anonymous", "/My Documents"},
      {"ftp://[fe80::1]", "[fe80::1]", "anonymous", ""},
      {"ftp://host/%C3%9Cbersicht", "host", "anonymous",
       "/\xC3\x9C"
       "bersicht"},
  };
  for (const UrlCase &c : cases) {
    std::string error;
    const std::optional<FtpLocation> location = ParseFtpUrl(c.url, error);
    ASSERT_TRUE(location) << c.url << ": " << error;
    EXPECT_EQ(location->Host, c.host) << c.url;
    EXPECT_EQ(location->User, c.user) << c.url;
    EXPECT_EQ(location->Path, c.path) << c.url;
  }
}

TEST(BrowseUrl, FtpsAsksForTLSFromTheFirstByte) {
  const std::pair<const char *, qm::TFTPTLSMode> cases[] = {
      {"ftp://example.org", qm::TFTPTLSMode::Off},
      {"ftps://example.org", qm::TFTPTLSMode::Implicit},
      {"FTPS://anna@example.org:990/pub", qm::TFTPTLSMode::Implicit},
  };
  for (const auto &[url, mode] : cases) {
    std::string error;
    const std::optional<FtpLocation> location = ParseFtpUrl(url, error);
    ASSERT_TRUE(location) << url << ": " << error;
    EXPECT_EQ(location->TLS, mode) << url;
  }
  std::string error;
  EXPECT_EQ(ParseFtpUrl("ftps://anna@example.org:990/pub", error)->Host, "example.org:990");
  EXPECT_FALSE(ParseFtpUrl("ftpes://example.org", error));
}

// sftp:// speaks SFTP on port 22 unless given, named in the host setting; it needs a user, as
// SSH has no anonymous login.
TEST(BrowseUrl, SftpSpeaksSFTPOnItsUsualPortAndNamesItsUser) {
  const struct {
    const char *url;
    const char *host;
    const char *user;
    const char *path;
  } cases[] = {
      {"sftp://anna@example.org", "example.org:22", "anna", ""},
      {"SFTP://anna@example.org:2222/", "example.org:2222", "anna", ""},
      {"sftp://anna%40home@[::1]/srv/My%20Files", "[::1]:22", "anna@home", "/srv/My Files"},
  };
  for (const auto &c : cases) {
    std::string error;
    const std::optional<FtpLocation> location = ParseFtpUrl(c.url, error);
    ASSERT_TRUE(location) << c.url << ": " << error;
    EXPECT_EQ(location->Protocol, qm::TRemoteProtocol::SFTP) << c.url;
    EXPECT_EQ(location->TLS, qm::TFTPTLSMode::Off) << c.url;
    EXPECT_EQ(location->Host, c.host) << c.url;
    EXPECT_EQ(location->User, c.user) << c.url;
    EXPECT_EQ(location->Path, c.path) << c.url;
  }
  std::string error;
  EXPECT_EQ(ParseFtpUrl("ftp://example.org", error)->Protocol, qm::TRemoteProtocol::FTP);
  EXPECT_EQ(ParseFtpUrl("ftps://example.org", error)->Protocol, qm::TRemoteProtocol::FTP);
  const std::pair<const char *, const char *> refused[] = {
      {"sftp://example.org", "user"},        {"sftp://anna:secret@example.org", "password"},
      {"sftp://anna@example.org:0", "host"}, {"sftp://anna@example.org/a%0Ab", "path"},
      {"ssh://anna@example.org", "sftp://"},
  };
  for (const auto &[url, reason] : refused) {
    EXPECT_FALSE(ParseFtpUrl(url, error)) << url;
    EXPECT_NE(error.find(reason), std::string::npos) << url << ": " << error;
  }
}

TEST(BrowseUrl, RefusesWhatCouldChangeTheCommandsOrShowASecret) {
  const struct {
    const char *url;
    const char *reason; // a word of the message
  } cases[] = {
      {"", "ftp://"},
      {"http://example.org", "ftp://"},
      {"ftp://anna:secret@example.org", "password"},
      {"ftp://:secret@example.org", "password"},
      {"ftp://@example.org", "user"},
      {"ftp://", "host"},
      {"ftp://:21", "host"},
      {"ftp://example.org:0", "host"},
      {"ftp://example.org:65536", "host"},
      {"ftp://example.org:21x", "host"},
      {"ftp://exa mple.org", "host"},
      {"ftp://[::1", "host"},
      {"ftp://[]:21", "host"},
      {"ftp://example.org/pub%0D%0ADELE%20x", "path"},
      {"ftp://example.org/pub%0", "path"},
      {"ftp://example.org/pub%zz", "path"},
      {"ftp://an%0Ana@example.org", "user"},
  };
  for (const auto &c : cases) {
    std::string error;
    EXPECT_FALSE(ParseFtpUrl(c.url, error)) << c.url;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.url << ": " << error;
  }
}

} // namespace
} // namespace ftpbrowse
