#pragma once

#include "ftpclient/address.h"
#include "ftpclient/interruption.h"
#include "ftpclient/stream.h"

#include <memory>
#include <vector>

namespace qm {

// A connected TCP socket, non-blocking underneath, with every wait bounded by poll().
// Small writes go out at once (TCP_NODELAY): an FTP exchange is one short command and one
// short reply, which Nagle's algorithm and delayed acknowledgements would hold ~40 ms.
// Once the interruption given (if any) is raised, every wait throws EFTPSocketError with
// wsa::kInterrupted, and every read and write finds the socket not ready, so that it waits.
class Socket final : public Stream {
public:
  // Throws EFTPSocketError when the connection is refused, fails or takes longer than timeout.
  static std::unique_ptr<Socket> Connect(const Endpoint &endpoint, Milliseconds timeout,
                                         const Interruption *interruption = nullptr);
  ~Socket() override;
  Socket(const Socket &) = delete;
  Socket &operator=(const Socket &) = delete;

  std::size_t ReadSome(char *buffer, std::size_t size, Deadline deadline) override;
  void WriteAll(const char *data, std::size_t size, Deadline deadline) override;
  const std::string &PeerText() const override { return FPeerText; }
  const Endpoint &Peer() const { return FPeer; }

  // One attempt that never waits and never throws (a TLS layer calls them from inside
  // OpenSSL): the bytes moved, 0 at the end of the stream, or -1 with errno set (EAGAIN when
  // the socket is not ready, or interrupted).
  long ReceiveOnce(char *buffer, std::size_t size) noexcept;
  long SendOnce(const char *data, std::size_t size) noexcept;
  // Waits until the socket is ready for events (POLLIN, POLLOUT); false when the deadline
  // passed first.
  bool WaitFor(short events, Deadline deadline) const;
  // Whether bytes or the end of the stream wait to be read, without waiting.
  bool Readable() const;
  // Sends the end of the stream; reading goes on.
  void ShutdownWrite() noexcept;

private:
  Socket(int fd, const Endpoint &peer, const Interruption *interruption);
  bool Interrupted() const { return FInterruption && FInterruption->Raised(); }
  void ThrowIfInterrupted() const;

  int FFd;
  const Interruption *FInterruption;
  Endpoint FPeer;
  std::string FPeerText;
};

// Tries the endpoints in order and returns the first connection made; when none accepts,
// throws the failure of the last one.
std::unique_ptr<Socket> ConnectFirst(const std::vector<Endpoint> &endpoints, Milliseconds timeout,
                                     const Interruption *interruption = nullptr);

} // namespace qm
