#pragma once

#include "ftpclient/errors.h"
#include "ftpclient/remoteclient.h"

#include <string>

namespace ftpbrowse {

// A failure as the status line tells it: what failed, where, and what to try, in plain words;
// the library's own text, unchanged, goes into the details line.
struct FailureText {
  std::string Summary;
  std::string Details;
};

// Where the failure happened and what the user had asked for, to name them.
struct FailurePlace {
  std::string Host; // "name:port"
  std::string User;
  std::string Action; // "open the directory /pub"; empty: the last command
  qm::TRemoteProtocol Protocol = qm::TRemoteProtocol::FTP;
};

// Words from the failure's kind, as the library gives it; its text only goes into Details.
FailureText DescribeFailure(const qm::TFTPFailure &failure, const std::string &text,
                            const FailurePlace &place);

} // namespace ftpbrowse
