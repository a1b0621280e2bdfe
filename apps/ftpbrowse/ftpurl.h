#pragma once

#include "ftpclient/remoteclient.h"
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
  // sftp:// speaks SFTP over SSH and names its user; its host setting always names the port
  // (22 unless given).
  qm::TRemoteProtocol Protocol = qm::TRemoteProtocol::FTP;
};

// Reads "ftp://[user@]host[:port][/path]" or the same with "ftps://" or "sftp://", user and
// path percent-decoded. Nothing in it may
// change what the commands sent do: control characters, blanks in the host and a password in
// the address are refused, with a readable reason in error.
std::optional<FtpLocation> ParseFtpUrl(const std::string &url, std::string &error);

// What a user typed into a Host field, taken apart: a bare name or address, "name:port",
// "[IPv6]:port", or a whole ftp://, ftps:// or sftp:// address. Unset parts were not typed.
struct TypedHost {
  std::string Host; // the name or address alone, an IPv6 one without brackets
  std::optional<int> Port;
  std::optional<std::string> User;
  std::optional<std::string> Path;
  bool Implicit = false; // ftps://
  // Set by the scheme of an address typed: sftp:// is SFTP, ftp:// and ftps:// FTP.
  std::optional<qm::TRemoteProtocol> Protocol;
};
std::optional<TypedHost> ReadTypedHost(const std::string &text, std::string &error);

// "name:port" or "[IPv6]:port", the directory box's host setting.
std::string HostSetting(const std::string &host, int port);

} // namespace ftpbrowse
