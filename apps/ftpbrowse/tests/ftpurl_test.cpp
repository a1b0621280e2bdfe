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
