#include "failuretext.h"

#include <array>
#include <string_view>

namespace ftpbrowse {

namespace {

struct Kind {
  std::string_view Start;   // how the worker's text begins
  std::string_view Meaning; // what the user reads first
};

// Login refusals are the server's 530 reply; walks and removals carry the worker's prefix;
// connection failures carry the socket error number.
constexpr std::array kKinds{
    Kind{"530", "Login refused (wrong user or password)"},
    Kind{"Set Directory Error::", "The server refused to open the directory"},
    Kind{"Make Directory Error::", "The server refused to make the directory"},
    Kind{"Remove Directory Error::", "The directory was not removed"},
    Kind{"Socket err    10061", "Connection refused: no FTP server answers there"},
    Kind{"Socket err    10060", "The server did not answer in time"},
};

} // namespace

std::string DescribeFailure(const std::string &failure) {
  for (const Kind &kind : kKinds)
    if (std::string_view(failure).starts_with(kind.Start))
      return std::string(kind.Meaning) + ": " + failure;
  return "FTP error: " + failure;
}

} // namespace ftpbrowse
