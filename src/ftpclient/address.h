#pragma once

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qm {

constexpr std::uint16_t kDefaultFTPPort = 21;

// A host setting split into host and port: "name", "name:port", "1.2.3.4", "1.2.3.4:port",
// "::1" (a bare IPv6 address never carries a port), "[::1]" or "[::1]:port".
struct HostPort {
  std::string Host;
  std::uint16_t Port = kDefaultFTPPort;
};

// Throws EFTPError for an empty host, a port that is not 1 to 65535, or unbalanced brackets.
// defaultPort stands when the text names none.
HostPort ParseHostPort(const std::string &text, std::uint16_t defaultPort = kDefaultFTPPort);

// "host:port", with brackets around an IPv6 address.
std::string FormatHostPort(const std::string &host, std::uint16_t port);

// One socket address to connect to.
struct Endpoint {
  sockaddr_storage Address{};
  socklen_t Length = 0;

  int Family() const { return Address.ss_family; }
  std::uint16_t Port() const;
  // The same address with another port (a data connection goes to the control peer's host).
  Endpoint WithPort(std::uint16_t port) const;
  // The numeric address without the port ("127.0.0.1", "::1").
  std::string HostText() const;
  // "127.0.0.1:21" or "[::1]:21", as error messages show it.
  std::string Text() const;
};

// Every address of the host, in the resolver's order. Throws EFTPSocketError when the name does
// not resolve.
std::vector<Endpoint> Resolve(const HostPort &hostPort);

} // namespace qm
