#include "ftpurl.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <tuple>

namespace ftpbrowse {

namespace {

constexpr std::string_view kPlainScheme = "ftp://";
constexpr std::string_view kTLSScheme = "ftps://";
constexpr std::string_view kSFTPScheme = "sftp://";
constexpr char kSchemes[] = "ftp://, ftps:// or sftp://";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
      return false;
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (lower >= 'a' && lower <= 'f')
    return lower - 'a' + 10;
  return -1;
}

// Undoes %XX escapes; nothing when an escape is broken or a control character results, since
// a CR or LF in a name would end the command it travels in.
std::optional<std::string> PercentDecoded(std::string_view text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      if (i + 2 >= text.size())
        return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0)
        return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return std::nullopt;
    decoded += c;
  }
  return decoded;
}

bool IsHostNameChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
}

bool ValidPort(std::string_view port) {
  if (port.empty() || port.size() > 5)
    return false;
  unsigned value = 0;
  for (char c : port) {
    if (!std::isdigit(static_cast<unsigned char>(c)))
      return false;
    value = value * 10 + unsigned(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// "name[:port]" or "[IPv6][:port]", as the directory box takes it.
bool ValidHost(std::string_view host) {
  std::string_view rest;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos || close == 1)
      return false;
    for (char c : host.substr(1, close - 1))
      if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.')
        return false;
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty())
      return false;
    for (char c : name)
      if (!IsHostNameChar(c))
        return false;
    rest = colon == std::string_view::npos ? std::string_view() : host.substr(colon);
  }
  return rest.empty() || (rest.front() == ':' && ValidPort(rest.substr(1)));
}

// The host and port of a host setting that ValidHost accepted.
std::pair<std::string, std::optional<int>> SplitHostSetting(std::string_view host) {
  std::string_view name = host;
  std::string_view port;
  if (host.front() == '[') {
    const std::size_t close = host.find(']');
    name = host.substr(1, close - 1);
    port = host.substr(close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon);
  }
  if (port.empty())
    return {std::string(name), std::nullopt};
  return {std::string(name), std::stoi(std::string(port.substr(1)))};
}

bool IsBareIPv6(std::string_view text) {
  return std::count(text.begin(), text.end(), ':') > 1 && text.front() != '[';
}

} // namespace

std::optional<TypedHost> ReadTypedHost(const std::string &typed, std::string &error) {
  std::string_view text = typed;
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
    text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
    text.remove_suffix(1);
  TypedHost parts;
  if (StartsWithNoCase(text, kPlainScheme) || StartsWithNoCase(text, kTLSScheme) ||
      StartsWithNoCase(text, kSFTPScheme)) {
    const std::optional<FtpLocation> location = ParseFtpUrl(std::string(text), error);
    if (!location)
      return std::nullopt;
    const std::string_view rest = text.substr(text.find("//") + 2);
    if (rest.substr(0, rest.find('/')).find('@') != std::string_view::npos)
      parts.User = location->User;
    if (!location->Path.empty())
      parts.Path = location->Path;
    parts.Implicit = location->TLS == qm::TFTPTLSMode::Implicit;
    parts.Protocol = location->Protocol;
    std::tie(parts.Host, parts.Port) = SplitHostSetting(location->Host);
    return parts;
  }
  // An IPv6 address typed bare has colons of its own and no port.
  if (!text.empty() && IsBareIPv6(text) && ValidHost("[" + std::string(text) + "]")) {
    parts.Host = std::string(text);
    return parts;
  }
  if (text.empty() || !ValidHost(text)) {
    error = std::string("The host must be a name or address, optionally with :port (1 to "
                        "65535), or an ") +
            kSchemes + " address";
    return std::nullopt;
  }
  std::tie(parts.Host, parts.Port) = SplitHostSetting(text);
  return parts;
}

std::string HostSetting(const std::string &host, int port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<FtpLocation> ParseFtpUrl(const std::string &url, std::string &error) {
  FtpLocation location;
  std::size_t schemeSize = kPlainScheme.size();
  if (StartsWithNoCase(url, kTLSScheme)) {
    location.TLS = qm::TFTPTLSMode::Implicit;
    schemeSize = kTLSScheme.size();
  } else if (StartsWithNoCase(url, kSFTPScheme)) {
    location.Protocol = qm::TRemoteProtocol::SFTP;
    schemeSize = kSFTPScheme.size();
  } else if (!StartsWithNoCase(url, kPlainScheme)) {
    error = std::string("The address must begin with ") + kSchemes;
    return std::nullopt;
  }
  const std::string_view rest = std::string_view(url).substr(schemeSize);
  const std::size_t slash = rest.find('/');
  const std::string_view authority = rest.substr(0, slash);
  std::string_view host = authority;
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view user = authority.substr(0, at);
    if (user.find(':') != std::string_view::npos) {
      error = "A password in the address is refused (it would show in process lists); set "
              "FTPBROWSE_PASSWORD or type it when asked";
      return std::nullopt;
    }
    const std::optional<std::string> decoded = PercentDecoded(user);
    if (!decoded || decoded->empty()) {
      error = "The user name in the address is empty or holds control characters";
      return std::nullopt;
    }
    location.User = *decoded;
    host = authority.substr(at + 1);
  }
  if (location.Protocol == qm::TRemoteProtocol::SFTP && at == std::string_view::npos) {
    // SSH has no anonymous login to fall back on.
    error = "An sftp:// address names the user to log in as: sftp://user@host";
    return std::nullopt;
  }
  if (!ValidHost(host)) {
    error = "The address has no valid host (name or [IPv6], then :port from 1 to 65535)";
    return std::nullopt;
  }
  location.Host = std::string(host);
  if (location.Protocol == qm::TRemoteProtocol::SFTP) {
    // Named whole, so that the session and the window say the same port whatever the default.
    const auto [name, port] = SplitHostSetting(host);
    location.Host = HostSetting(name, port.value_or(qm::kDefaultSSHPort));
  }
  if (slash != std::string_view::npos) {
    const std::optional<std::string> path = PercentDecoded(rest.substr(slash));
    if (!path) {
      error = "The path in the address holds control characters or a broken % escape";
      return std::nullopt;
    }
    // The path is taken from the server's root; "/" alone means the login directory.
    if (*path != "/")
      location.Path = *path;
  }
  return location;
}

} // namespace ftpbrowse
