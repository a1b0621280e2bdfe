#include "ftpclient/address.h"

#include "ftpclient/errors.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <charconv>
#include <cstring>

namespace qm {

namespace {

std::uint16_t ParsePort(const std::string &text, const std::string &whole) {
  unsigned value = 0;
  const char *end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < 1 || value > 65535)
    throw EFTPError("Invalid port in host \"" + whole + "\"");
  return static_cast<std::uint16_t>(value);
}

int ResolverErrorNumber(int code) {
  switch (code) {
  case EAI_AGAIN:
    return wsa::kTryAgain;
  case EAI_FAIL:
    return wsa::kNoRecovery;
  case EAI_NODATA:
    return wsa::kNoData;
  default:
    return wsa::kHostNotFound;
  }
}

} // namespace

HostPort ParseHostPort(const std::string &text, std::uint16_t defaultPort) {
  // The resolver reads a name only up to a NUL: "localhost\0.example.org" would go to
  // localhost. Line breaks have no place in a host name either.
  if (text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    throw EFTPError("The host name holds a carriage return, line feed or NUL byte");
  HostPort result;
  result.Port = defaultPort;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos)
      throw EFTPError("Missing \"]\" in host \"" + text + "\"");
    result.Host = text.substr(1, close - 1);
    const std::string rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':')
        throw EFTPError("Unexpected text after \"]\" in host \"" + text + "\"");
      result.Port = ParsePort(rest.substr(1), text);
    }
  } else {
    const std::size_t colon = text.find(':');
    // More than one colon: a bare IPv6 address, which cannot carry a port without brackets.
    if (colon != std::string::npos && text.find(':', colon + 1) == std::string::npos) {
      result.Host = text.substr(0, colon);
      result.Port = ParsePort(text.substr(colon + 1), text);
    } else {
      result.Host = text;
    }
  }
  if (result.Host.empty())
    throw EFTPError("No host name in \"" + text + "\"");
  return result;
}

std::string FormatHostPort(const std::string &host, std::uint16_t port) {
  const bool ipv6 = host.find(':') != std::string::npos;
  return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::uint16_t Endpoint::Port() const {
  if (Family() == AF_INET6)
    return ntohs(reinterpret_cast<const sockaddr_in6 &>(Address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in &>(Address).sin_port);
}

Endpoint Endpoint::WithPort(std::uint16_t port) const {
  Endpoint result = *this;
  if (Family() == AF_INET6)
    reinterpret_cast<sockaddr_in6 &>(result.Address).sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in &>(result.Address).sin_port = htons(port);
  return result;
}

std::string Endpoint::HostText() const {
  char buffer[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr *>(&Address), Length, buffer, sizeof buffer,
                  nullptr, 0, NI_NUMERICHOST) != 0)
    return "?";
  return buffer;
}

std::string Endpoint::Text() const {
  return FormatHostPort(HostText(), Port());
}

std::vector<Endpoint> Resolve(const HostPort &hostPort) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo *list = nullptr;
  const std::string service = std::to_string(hostPort.Port);
  const int code = getaddrinfo(hostPort.Host.c_str(), service.c_str(), &hints, &list);
  if (code != 0)
    throw EFTPSocketError(ResolverErrorNumber(code), gai_strerror(code),
                          FormatHostPort(hostPort.Host, hostPort.Port));
  std::vector<Endpoint> endpoints;
  for (const addrinfo *entry = list; entry; entry = entry->ai_next) {
    if (entry->ai_addrlen > sizeof(sockaddr_storage))
      continue;
    Endpoint endpoint;
    std::memcpy(&endpoint.Address, entry->ai_addr, entry->ai_addrlen);
    endpoint.Length = entry->ai_addrlen;
    endpoints.push_back(endpoint);
  }
  freeaddrinfo(list);
  if (endpoints.empty())
    throw EFTPSocketError(wsa::kNoData, "No address for host",
                          FormatHostPort(hostPort.Host, hostPort.Port));
  return endpoints;
}

} // namespace qm
