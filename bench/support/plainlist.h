#pragma once

// What the client benchmarks set the client beside: a listing read plainly from a socket over
// the same commands, and the canned listing the scripted server sends for it.

#include "ftpclient/socket.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace qm::bench {

// vsftpd's line shape, `entries` lines of empty files.
inline std::string CannedListing(int entries) {
  std::string listing;
  char name[32];
  for (int index = 0; index < entries; ++index) {
    std::snprintf(name, sizeof name, "file-%06d.txt", index);
    listing +=
        "-rw-r--r--    1 1001     1001            0 Dec 22 04:42 " + std::string(name) + "\r\n";
  }
  return listing;
}

// A reply's code, read plainly from the control socket (every reply here is one line).
inline void ReadReply(Socket &control, const char *code) {
  char buffer[512];
  std::string text;
  while (text.find('\n') == std::string::npos) {
    const std::size_t count = control.ReadSome(
        buffer, sizeof buffer, std::chrono::steady_clock::now() + std::chrono::seconds(10));
    if (count == 0)
      throw std::runtime_error("control connection closed");
    text.append(buffer, count);
  }
  if (text.compare(0, 3, code) != 0)
    throw std::runtime_error("unexpected reply " + text);
}

inline void Send(Socket &control, const std::string &command) {
  control.WriteAll(command.data(), command.size(),
                   std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

// The same commands as the client's listing, the data read into one buffer and dropped; the
// bytes read.
inline std::size_t PlainList(Socket &control) {
  const auto deadline = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };
  Send(control, "EPSV\r\n");
  char buffer[512];
  const std::size_t count = control.ReadSome(buffer, sizeof buffer, deadline());
  const std::string reply(buffer, count);
  const std::size_t open = reply.find("(|||");
  if (open == std::string::npos)
    throw std::runtime_error("unexpected reply " + reply);
  const auto port = static_cast<std::uint16_t>(std::stoi(reply.substr(open + 4)));
  auto data = Socket::Connect(control.Peer().WithPort(port), std::chrono::seconds(10));
  Send(control, "LIST\r\n");
  ReadReply(control, "150");
  std::vector<char> chunk(64 * 1024);
  std::size_t total = 0;
  while (const std::size_t got = data->ReadSome(chunk.data(), chunk.size(), deadline()))
    total += got;
  data.reset();
  ReadReply(control, "226");
  return total;
}

} // namespace qm::bench
