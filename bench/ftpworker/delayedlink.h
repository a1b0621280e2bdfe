#pragma once

// A slow link on loopback: a TCP relay that holds every byte for half a round trip each way,
// for an FTP server's control connection and the passive data connections it offers. The
// server's 227 and 229 replies are rewritten to name a port of the relay, which carries the
// data connection through the same delay.
//
// A new connection also pays the handshake a real link costs: the client's connect returns at
// once here, so nothing it sends reaches the server before one and a half round trips, and
// nothing the server sends reaches the client before two, as over a link with that delay.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace qm::bench {

class DelayedLink {
public:
  // Relays 127.0.0.1:Port() to 127.0.0.1:serverPort with the given round trip.
  DelayedLink(std::uint16_t serverPort, std::chrono::milliseconds roundTrip);
  ~DelayedLink();
  DelayedLink(const DelayedLink &) = delete;
  DelayedLink &operator=(const DelayedLink &) = delete;

  std::uint16_t Port() const { return FPort; }

private:
  struct Pump;
  void AcceptControl();
  // Relays the client's connection to the server's port until both ends have closed; on the
  // control connection, the passive replies are rewritten.
  void Relay(int client, std::uint16_t serverPort, bool control);
  // A listener for one passive data connection to the server's dataPort; its port.
  std::uint16_t OfferDataPort(std::uint16_t dataPort);
  void Start(std::thread thread);

  const std::chrono::milliseconds FRoundTrip;
  const std::uint16_t FServerPort;
  int FListener = -1;
  std::uint16_t FPort = 0;
  std::atomic<bool> FStopping{false};
  std::mutex FLock; // guards FThreads
  std::vector<std::thread> FThreads;
};

} // namespace qm::bench
