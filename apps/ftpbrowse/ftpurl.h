#pragma once

#include "ftpclient/tlssettings.h"

#include <optional>
#include <string>

namespace ftpbrowse {

// Where the browser goes: the directory box's host setting, the user and the start directory.
struct FtpLocation {
  std::string Host; // "name", "name:port", "[IPv6]" or "[IPv6]:port"
  std::string User = "anonymous";
  std::string Path; // empty: the login directory
  // How the session is secured: ftps:// asks for TLS from the first byte (port 990 unless
  // given); an ftp:// address is plain unless the browser's TLS option says otherwise.
  qm::TFTPTLSMode TLS = qm::TFTPTLSMode::Off;
};

// Reads "ftp://[user@]host[:port][/path]" or the same with "ftps://", user and path
// percent-decoded. Nothing in it may
// change what the commands sent do: control characters, blanks in the host and a password in
// the address are refused, with a readable reason in error.
std::optional<FtpLocation> ParseFtpUrl(const std::string &url, std::string &error);

} // namespace ftpbrowse
