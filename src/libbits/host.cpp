#include "libbits/host.h"

#include "libbits/host_lookup.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace qm {
namespace host_lookup {

namespace {

constexpr std::size_t kHostNameBufferSize = 255;

bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

std::string Trimmed(const std::string &text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlankOrControl(text[first]))
    ++first;
  while (last > first && IsBlankOrControl(text[last - 1]))
    --last;
  return text.substr(first, last - first);
}

std::string UpperCase(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z')
      c = char(c - 'a' + 'A');
  return text;
}

} // namespace

std::string LocalMachineName() {
  char buffer[kHostNameBufferSize + 1] = {};
  if (gethostname(buffer, kHostNameBufferSize) != 0)
    return {};
  return std::string(buffer); // up to the first NUL; the extra byte guarantees there is one
}

std::string LocalMachineAddress() {
  const std::string name = LocalMachineName();
  if (name.empty())
    return {};
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo *found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
    return {};
  const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
  const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
  std::array<unsigned char, 4> bytes;
  std::memcpy(bytes.data(), &address->sin_addr.s_addr, bytes.size()); // network order
  return DottedAddress(bytes);
}

std::string DottedAddress(const std::array<unsigned char, 4> &bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned(bytes[0]), unsigned(bytes[1]),
                unsigned(bytes[2]), unsigned(bytes[3]));
  return text;
}

bool ConnectionWorthTrying(const std::string &localAddress, const std::string &host) {
  std::string outcome = localAddress == kPlaceholderAddress ? std::string() : localAddress;
  if (outcome.empty() && !host.empty()) {
    const std::string asked = UpperCase(Trimmed(host));
    if (asked == UpperCase(kLoopbackHostName) || asked == kPlaceholderAddress)
      outcome = asked;
  }
  return !outcome.empty();
}

} // namespace host_lookup

bool SimpleIPConnection(const std::string &host) {
  return host_lookup::ConnectionWorthTrying(host_lookup::LocalMachineAddress(), host);
}

} // namespace qm
