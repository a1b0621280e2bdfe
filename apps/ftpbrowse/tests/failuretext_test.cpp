// The status line's words for the worker's failure texts.
#include "failuretext.h"

#include <gtest/gtest.h>

namespace ftpbrowse {
namespace {

TEST(BrowseFailureText, NamesTheKindAndKeepsTheOriginalText) {
  const struct {
    const char *failure;
    const char *begins;
  } cases[] = {
      {"530 Authentication failed.", "Login refused"},
      {"Set Directory Error::550 No such file or directory.", "The server refused to open"},
      {"Socket err    10061 Connection refused (127.0.0.1:2121) :: 127.0.0.1:2121",
       "Connection refused"},
      {"Socket err    10060 Connection timed out (10.0.0.1:21)", "The server did not answer"},
      {"Socket err    10051 Network is unreachable", "FTP error"},
      {"", "FTP error"},
  };
  for (const auto &c : cases) {
    const std::string text = DescribeFailure(c.failure);
    EXPECT_TRUE(text.starts_with(c.begins)) << text;
    EXPECT_TRUE(text.ends_with(c.failure)) << text;
  }
}

} // namespace
} // namespace ftpbrowse
