#include "delayedlink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace qm::bench {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Every wait ends after this long to look whether the link is being taken down.
constexpr milliseconds kTick{50};
constexpr milliseconds kDataAcceptBound{30'000};

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

void SetNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

int ListenOnLoopback(std::uint16_t &port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
      listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
    if (fd >= 0)
      close(fd);
    throw std::runtime_error("the relay cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

int ConnectToLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = Loopback(port);
  if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
    if (fd >= 0)
      close(fd);
    return -1;
  }
  SetNoDelay(fd);
  return fd;
}

// A connection waiting on the listener within the bound, or -1.
int AcceptWithin(int listener, milliseconds bound, const std::atomic<bool> &stopping) {
  const Clock::time_point deadline = Clock::now() + bound;
  while (!stopping && Clock::now() < deadline) {
    pollfd ready{listener, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(kTick.count())) > 0) {
      const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd >= 0)
        SetNoDelay(fd);
      return fd;
    }
  }
  return -1;
}

bool SendAll(int fd, const std::string &bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const ssize_t count = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (count <= 0)
      return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

// The port of a passive reply: "229 Entering Extended Passive Mode (|||40001|)" or
// "227 Entering Passive Mode (127,0,0,1,156,65)."; 0 for any other line.
std::uint16_t PassivePort(const std::string &line) {
  unsigned port = 0;
  const std::size_t open = line.find('(');
  if (open == std::string::npos)
    return 0;
  if (line.starts_with("229 ") && std::sscanf(line.c_str() + open, "(|||%u|)", &port) == 1)
    return static_cast<std::uint16_t>(port);
  unsigned h[4], high = 0, low = 0;
  if (line.starts_with("227 ") && std::sscanf(line.c_str() + open, "(%u,%u,%u,%u,%u,%u)", &h[0],
                                              &h[1], &h[2], &h[3], &high, &low) == 6)
    return static_cast<std::uint16_t>(high * 256 + low);
  return 0;
}

std::string PassiveReply(const std::string &line, std::uint16_t port) {
  if (line.starts_with("229 "))
    return "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n";
  return "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) + "," +
         std::to_string(port % 256) + ").\r\n";
}

} // namespace

// One direction of a relayed connection: what arrives from `from` leaves for `to` when due.
struct DelayedLink::Pump {
  int from;
  int to;
  Clock::time_point earliest; // nothing is delivered before: the handshake's share
  milliseconds oneWay;
  // Takes what may leave from what has arrived; the rest stays for later.
  std::function<std::string(std::string &arrived, bool ended)> take;

  void Run(const std::atomic<bool> &stopping) const {
    struct Chunk {
      Clock::time_point due;
      std::string bytes;
      bool last;
    };
    std::deque<Chunk> queue;
    std::string arrived;
    bool ended = false;
    while (!stopping) {
      const Clock::time_point now = Clock::now();
      milliseconds wait = kTick;
      if (!queue.empty())
        wait = std::clamp(std::chrono::ceil<milliseconds>(queue.front().due - now), milliseconds(0),
                          kTick);
      pollfd ready{from, POLLIN, 0};
      if (ended)
        std::this_thread::sleep_for(wait);
      else if (poll(&ready, 1, static_cast<int>(wait.count())) > 0) {
        char buffer[64 * 1024];
        const ssize_t count = recv(from, buffer, sizeof buffer, 0);
        const Clock::time_point due = std::max(Clock::now() + oneWay, earliest);
        ended = count <= 0;
        if (!ended)
          arrived.append(buffer, static_cast<std::size_t>(count));
        std::string bytes = take(arrived, ended);
        if (!bytes.empty() || ended)
          queue.push_back({due, std::move(bytes), ended});
      }
      while (!queue.empty() && queue.front().due <= Clock::now()) {
        if (!SendAll(to, queue.front().bytes))
          return;
        if (queue.front().last) {
          shutdown(to, SHUT_WR);
          return;
        }
        queue.pop_front();
      }
    }
  }
};

DelayedLink::DelayedLink(std::uint16_t serverPort, milliseconds roundTrip)
    : FRoundTrip(roundTrip), FServerPort(serverPort) {
  FListener = ListenOnLoopback(FPort);
  Start(std::thread([this] { AcceptControl(); }));
}

DelayedLink::~DelayedLink() {
  FStopping = true;
  for (;;) {
    std::vector<std::thread> threads;
    {
      std::lock_guard lock(FLock);
      threads.swap(FThreads);
    }
    if (threads.empty())
      break;
    for (std::thread &thread : threads)
      thread.join();
  }
  close(FListener);
}

void DelayedLink::Start(std::thread thread) {
  std::lock_guard lock(FLock);
  FThreads.push_back(std::move(thread));
}

void DelayedLink::AcceptControl() {
  while (!FStopping) {
    const int client = AcceptWithin(FListener, kTick, FStopping);
    if (client >= 0)
      Start(std::thread([this, client] { Relay(client, FServerPort, true); }));
  }
}

std::uint16_t DelayedLink::OfferDataPort(std::uint16_t dataPort) {
  std::uint16_t port = 0;
  const int listener = ListenOnLoopback(port);
  Start(std::thread([this, listener, dataPort] {
    const int client = AcceptWithin(listener, kDataAcceptBound, FStopping);
    close(listener);
    if (client >= 0)
      Relay(client, dataPort, false);
  }));
  return port;
}

void DelayedLink::Relay(int client, std::uint16_t serverPort, bool control) {
  const Clock::time_point opened = Clock::now();
  const milliseconds oneWay = FRoundTrip / 2;
  const int server = ConnectToLoopback(serverPort);
  if (server < 0) {
    close(client);
    return;
  }
  auto everything = [](std::string &arrived, bool) { return std::exchange(arrived, {}); };
  // Whole reply lines, the passive ones naming a port of the relay instead of the server's.
  auto replies = [this](std::string &arrived, bool ended) {
    std::string lines;
    for (std::size_t end; (end = arrived.find('\n')) != std::string::npos;) {
      std::string line = arrived.substr(0, end + 1);
      arrived.erase(0, end + 1);
      if (const std::uint16_t dataPort = PassivePort(line))
        line = PassiveReply(line, OfferDataPort(dataPort));
      lines += line;
    }
    if (ended)
      lines += std::exchange(arrived, {});
    return lines;
  };
  const Pump toServer{client, server, opened + FRoundTrip + oneWay, oneWay, everything};
  const Pump toClient{server, client, opened + 2 * FRoundTrip, oneWay,
                      control ? std::function(replies) : std::function(everything)};
  std::thread up([&] { toServer.Run(FStopping); });
  toClient.Run(FStopping);
  up.join();
  close(server);
  close(client);
}

} // namespace qm::bench
